/*
 * Hands the command line to qaldor_main and returns its exit code.
 */
#include "interp/startup.h"

int main(int argc, char** argv) { return qaldor_main(argc, argv); }
