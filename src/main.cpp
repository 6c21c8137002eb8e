/*
 * Starts the program by handing control to the shell.
 */
#include "shell/run.h"

int main() { quillo::shell::run(); }
