/*
 * Reads and writes just enough of the desktop entry format for autostart files. group scans lines,
 * tracks whether the current group header matches and collects unescaped keys. execValue writes a
 * quoted program path escaped in two layers, and program undoes those layers on a value group has
 * already unescaped.
 */
#include "PellixDava/platform/autostart/DesktopEntry.hpp"

namespace pellix::app::DesktopEntry {

namespace {

// Leading space and tab are cut, and trailing space, tab and carriage return, so "  Exec=a \r"
// gives "Exec=a".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "\s" becomes a space and "\\" one backslash, while a lone trailing backslash or an unknown
// escape such as "\x" is kept as written.
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            // "\\" gives one backslash; an unknown escape is kept as written.
            if (next != '\\') {
                out += '\\';
            }
            out += next;
        }
    }
    return out;
}

bool reservedInQuotes(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

} // namespace

std::map<std::string, std::string> mainGroup(std::string_view text) {
    return group(text, "Desktop Entry");
}

// A header matches only when it is exactly the name in brackets. Lines before any header are
// skipped. emplace keeps the first of duplicate keys, and keys with '[' are localised ones and are
// skipped.
std::map<std::string, std::string> group(std::string_view text, std::string_view name) {
    std::map<std::string, std::string> keys;
    bool inMain = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inMain = line.size() == name.size() + 2 && line.substr(1, name.size()) == name &&
                     line.back() == ']';
            continue;
        }
        const auto equals = line.find('=');
        if (!inMain || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.find('[') == std::string_view::npos) {
            keys.emplace(std::string(key), unescaped(trimmed(line.substr(equals + 1))));
        }
    }
    return keys;
}

std::string stringValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// /a "b"/x%y becomes "/a \"b\"/x%%y" after quoting, then stringValue doubles each backslash. After
// group unescapes it, program drops the quote escapes and folds %% back to %.
std::string execValue(std::string_view program) {
    std::string quoted = "\"";
    for (const char c : program) {
        if (reservedInQuotes(c)) {
            quoted += '\\';
        }
        // A literal percent sign would otherwise be read as a field code.
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    quoted += '"';
    return stringValue(quoted);
}

// A value of only spaces becomes empty. An unquoted value ends at its first space, and a quoted
// one without its closing quote gives nothing.
std::optional<std::string> program(std::string_view execValue) {
    std::string_view rest =
        execValue.substr(std::min(execValue.size(), execValue.find_first_not_of(' ')));
    std::string argument;
    if (!rest.empty() && rest.front() == '"') {
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size() && reservedInQuotes(rest[i + 1])) {
                ++i;
            }
            argument += rest[i];
        }
        if (i == rest.size()) {
            return std::nullopt;
        }
    } else {
        argument = std::string(rest.substr(0, rest.find(' ')));
    }
    std::string program;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        program += argument[i];
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') {
            ++i;
        }
    }
    if (program.empty()) {
        return std::nullopt;
    }
    return program;
}

} // namespace pellix::app::DesktopEntry
