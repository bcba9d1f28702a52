// The whole program as a function, so that the tests and fuzzers can run it in
// one process.
#pragma once

// Runs GLYMMER with the command line and returns the exit status.
int run_glymmer(int argc, char** argv);
