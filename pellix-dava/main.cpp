/*
 * Entry point of pellix-shot. It ignores SIGPIPE and sets up unbuffered streams on the standard
 * descriptors. Then, inside one try, it builds the signal handling, the environment and the
 * pasteboard, and hands the arguments after the program's name to CommandLine::run. Anything
 * thrown on the way becomes one error line and status 1.
 */
#include "PellixKit/base/Environment.hpp"
#include "PellixKit/clipboard/ToolPasteboard.hpp"
#include "PellixKit/net/HttpSession.hpp"
#include "pellix-dava/CommandLine.hpp"
#include "pellix-dava/Interruption.hpp"
#include "pellix-dava/Streams.hpp"

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    using namespace pellix::cli;
    using pellix::Environment;
    using pellix::ToolPasteboard;
    // A closed output pipe or a clipboard tool that went away shows as a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    const Streams streams = Streams::of(STDOUT_FILENO, STDERR_FILENO);
    try {
        const Interruption interruption;
        const Environment environment = Environment::current();
        ToolPasteboard pasteboard(environment);
        // With argc at 0 the range starts and ends at argv, so it is empty instead of starting
        // past the end.
        const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
        return CommandLine::run(arguments, environment, streams, pasteboard,
                                pellix::HttpSession::shared());
    } catch (...) {
        return CommandLine::complain(streams, CommandLine::describeCurrent());
    }
}
