// Service answers and dates from arbitrary bytes: reading either gives a record or a
// RecordError, and what reads writes back to the same record.
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/PublicLimits.hpp"
#include "PellixKit/records/RecordError.hpp"
#include "PellixKit/records/Standing.hpp"
#include "PellixKit/records/StoredFile.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Whatever fromJson accepts for a record type must come back equal under == after toJson and
// fromJson again. A RecordError is the accepted way to refuse input; any other exception escapes
// to the fuzzer.
template <typename Record> void roundTrip(const nlohmann::json& json) {
    try {
        const Record record = Record::fromJson(json);
        if (!(Record::fromJson(record.toJson()) == record)) {
            std::abort();
        }
    } catch (const pellix::RecordError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A date that parses must format to text that parses to the same date. The formatted text need
    // not equal the input.
    if (const auto date = pellix::IsoDate::parse(text)) {
        if (pellix::IsoDate::parse(pellix::IsoDate::format(*date)) != date) {
            std::abort();
        }
    }
    // With exceptions turned off, malformed JSON gives a discarded value rather than throwing.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    roundTrip<pellix::StoredFile>(json);
    roundTrip<pellix::Standing>(json);
    roundTrip<pellix::PublicLimits>(json);
    // Each entry of a "files" array is also tried as a StoredFile, so file records nested in a
    // list answer are exercised too.
    if (json.is_object() && json.contains("files") && json["files"].is_array()) {
        for (const auto& file : json["files"]) {
            roundTrip<pellix::StoredFile>(file);
        }
    }
    return 0;
}
