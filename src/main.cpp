/*
 * Starts the program by handing the command line to quorbel::gtk::run, whose result becomes the
 * exit code.
 */
#include "gtk_shell/run.hpp"

int main(int argc, char** argv) { return quorbel::gtk::run(argc, argv); }
