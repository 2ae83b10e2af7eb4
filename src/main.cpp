#include "shell/gtk/run.hpp"

int main(int argc, char** argv) { return quorbel::gtk::run(argc, argv); }
