#pragma once

#include "PellixKit/base/Environment.hpp"
#include "PellixKit/clipboard/Pasteboard.hpp"
#include "PellixKit/net/HttpSession.hpp"
#include "pellix-dava/Streams.hpp"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// pellix-shot: one pass from the command line to printed and copied links.
namespace pellix::cli::CommandLine {

// Uploads the named files, or what is on the clipboard, in one request; prints one line per
// stored file and copies the lines. `arguments` come without the program's name. Reads
// PELLIX_TOKEN and PELLIX_HOST from `environment`; the key file and the history are found
// through the process's XDG variables. Returns the exit status.
int run(const std::vector<std::string>& arguments, const Environment& environment,
        const Streams& streams, Pasteboard& pasteboard, std::shared_ptr<HttpSession> session);

// The usage text, without a newline after its last line.
std::string_view help();

// The version line of this build.
std::string version();
// "pellix-shot development build" when `version` is empty, else "pellix-shot VERSION (BUILD)"
// with "0" for an empty build.
std::string versionLine(std::string_view version, std::string_view build);

// The message for a failure that ends the run: the error's own text where it is written for
// people (service errors, file system errors, an invalid PELLIX_HOST), else a phrase; never
// the internal name an exception gives itself ("std::bad_alloc").
std::string describe(const std::exception& error);
// The same for whatever was thrown; call it in a catch block.
std::string describeCurrent();

// Writes "pellix-shot: " + message as one line on standard error; returns 1.
int complain(const Streams& streams, std::string_view message);

} // namespace pellix::cli::CommandLine
