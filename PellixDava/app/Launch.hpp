#pragma once

// The program's entry: reads the command line, becomes the running instance or hands the
// request to the one that runs, and runs the event loop.
namespace pellix::app::Launch {

// Gives the process's exit status.
int run(int argc, char** argv);

} // namespace pellix::app::Launch
