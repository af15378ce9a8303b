/*
 * Passes the command line to programMain and exits with its result.
 */
#include "app/entry.h"

int main(int argc, char** argv) { return qrx::programMain(argc, argv); }
