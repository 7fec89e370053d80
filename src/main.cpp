/*
 * Hands the command line unchanged to program_main and does nothing else.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { zarnwick::app::program_main(argc, argv); }
