/*
 * Hands the arguments after the program name to CommandLine::run and exits with its result.
 */
#include "pellix-server/CommandLine.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return pellix::server::CommandLine::run(arguments, std::cout, std::cerr);
}
