/*
 * Reads the arguments in one pass into an Arguments value: flags set fields and other words become
 * paths. Help, version and the first error return at once, carrying whatever was read before them.
 */
#include "pellix-dava/Arguments.hpp"

namespace pellix::cli {

Arguments Arguments::parse(const std::vector<std::string>& arguments) {
    Arguments result;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "-h" || argument == "--help") {
            result.action = Action::help;
            return result;
        }
        if (argument == "--version") {
            result.action = Action::version;
            return result;
        }
        if (argument == "--markdown") {
            result.markdown = true;
        } else if (argument == "--no-copy") {
            result.copy = false;
        } else if (argument == "--expires") {
            // "--expires" as the last argument has no value to take. Otherwise the next argument
            // is consumed whatever it is, so "--expires --markdown" sets expiry to "--markdown".
            if (index + 1 == arguments.size()) {
                result.action = Action::fail;
                result.error = "--expires needs a duration, such as 30m";
                return result;
            }
            result.expiry = arguments[++index];
        } else if (!argument.empty() && argument.front() == '-') {
            result.action = Action::fail;
            result.error = "unknown option: " + argument;
            return result;
        } else {
            result.paths.push_back(argument);
        }
    }
    return result;
}

} // namespace pellix::cli
