/*
 * Process entry: the exit status is whatever runCli returns.
 */
#include "cli/CliApp.h"

int main(int argc, char** argv) {
    return tallowby::runCli(argc, argv);
}
