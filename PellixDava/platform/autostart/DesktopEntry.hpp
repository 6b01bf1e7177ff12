#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The few parts of freedesktop.org desktop entry files the autostart entry needs: reading
// the keys of the main group, and writing and reading the program of an Exec line.
namespace pellix::app::DesktopEntry {

// The keys of the [Desktop Entry] group with their values unescaped (\s \n \t \r \\).
// Comments, other groups and localised keys (Name[de]) are left out.
std::map<std::string, std::string> mainGroup(std::string_view text);
// The same for the group named `name` ("Desktop Action settings").
std::map<std::string, std::string> group(std::string_view text, std::string_view name);

// A string value for `value`, escaped (\\ \n \t \r) so that it stays on its line.
std::string stringValue(std::string_view value);

// An Exec value that starts `program` with no arguments: the path quoted, and escaped for
// both the quoting and the string rules, so that any path survives.
std::string execValue(std::string_view program);

// The program an Exec value (as mainGroup returns it) starts; nothing when it is empty or
// its quoting is broken.
std::optional<std::string> program(std::string_view execValue);

} // namespace pellix::app::DesktopEntry
