// The one way the driver's actions report a failure: a line on standard
// error, where scripts look for errors, after whatever standard output holds
// so that the two keep their order on a shared terminal.
#pragma once

#include <string>

// Prints "glymmer: PROBLEM" on standard error; returns exit_failed.
int report_error(const std::string& problem);
