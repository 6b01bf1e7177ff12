#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::app {

// A release's place in line: dotted numbers ("1.4.2"), then the build number. Missing parts
// count as zero, so "1.4" is "1.4.0" and a development build (no version, no build) comes
// before every release.
class ReleaseVersion {
  public:
    // Throws UpdateError naming `what` when either text is not dotted numbers.
    static ReleaseVersion parse(std::string_view version, std::string_view build,
                                std::string_view what = "version");

    std::strong_ordering operator<=>(const ReleaseVersion& other) const;
    bool operator==(const ReleaseVersion& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }

  private:
    std::vector<unsigned long long> numbers_;
    unsigned long long build_ = 0;
};

} // namespace pellix::app
