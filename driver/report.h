// The one owner of standard output's text: the banner and the messages go
// to standard output, unless an output of the run is written there ("-"),
// which then carries that output alone and the text goes to standard error.
// Failures go to standard error as "glymmer: ...", where scripts look for
// them, after whatever the messages' stream holds, so that the two keep
// their order on a shared terminal. Every line is shown through quote_name
// (common/quote_name.h): the names in it are outside input, and no control
// character of theirs reaches the terminal.
#pragma once

#include <cstdio>
#include <string>

// From now on the banner and the messages go to standard error: an output
// of the run is written to standard output.
void send_messages_to_standard_error();

// Where the banner and the messages go.
std::FILE* message_stream();

// Prints the line (without its newline) on the messages' stream.
void print_message(const std::string& line);

// Prints "glymmer: PROBLEM" on standard error; returns exit_failed.
int report_error(const std::string& problem);
