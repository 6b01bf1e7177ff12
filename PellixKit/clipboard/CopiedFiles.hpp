#pragma once

#include <string>
#include <string_view>
#include <vector>

// The two ways Linux file managers put copied files on the clipboard. Both give URIs as
// written (file://... percent-encoded); the library decodes them when it reads the files.
namespace pellix::CopiedFiles {

// text/uri-list: one URI per line, CRLF or LF line ends, lines starting with "#" are
// comments, blank lines are skipped.
std::vector<std::string> fromUriList(std::string_view text);

// x-special/gnome-copied-files: a first line "copy" or "cut", then one URI per line.
// Anything else gives nothing.
std::vector<std::string> fromGnomeCopiedFiles(std::string_view text);

} // namespace pellix::CopiedFiles
