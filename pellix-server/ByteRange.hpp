#pragma once

#include <cstdint>
#include <string_view>

namespace pellix::server {

// What a Range header asks of a file. Only a single range is served as a part: several
// ranges (which could repeat the file many times over in one answer) or a header that does
// not parse get the whole file, as if there were no Range at all.
struct ByteRange {
    enum class Kind { whole, part, unsatisfiable };
    Kind kind = Kind::whole;
    // The part's first and last byte, both included, within the file.
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const ByteRange&) const = default;

    static ByteRange of(std::string_view header, std::int64_t fileSize);
};

} // namespace pellix::server
