#include "app/setup.hpp"

int main() { return quorbel::app::run(); }
