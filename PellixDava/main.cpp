/*
 * Hands the arguments to Launch::run, whose result becomes the exit status.
 */
#include "PellixDava/app/Launch.hpp"

int main(int argc, char** argv) {
    return pellix::app::Launch::run(argc, argv);
}
