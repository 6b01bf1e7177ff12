// Decoding a full history of 20 entries, as every read of the history does.
#include "PellixKit/records/IsoDate.hpp"
#include "PellixKit/records/Upload.hpp"

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

namespace {

// Builds the 20-entry JSON text once, outside the timed loop; the URLs differ by index, so no two
// entries are alike.
std::string fullHistory() {
    nlohmann::json array = nlohmann::json::array();
    for (int i = 0; i < 20; ++i) {
        array.push_back({{"url", "https://pellix.example/f/abcdefgh" + std::to_string(i) + "/image.png"},
                         {"name", "image.png"},
                         {"sizeBytes", 123456 + i},
                         {"expiresAt", "2030-01-31T14:25:30Z"},
                         {"uploadedAt", "2025-01-31T14:25:30Z"}});
    }
    return array.dump();
}

void decodeHistory(benchmark::State& state) {
    const std::string text = fullHistory();
    for (auto _ : state) {
        // Each iteration times parsing the text plus decoding every entry, but not the dropping of
        // gone entries that a history read also does.
        const auto json = nlohmann::json::parse(text);
        std::vector<pellix::Upload> uploads;
        uploads.reserve(json.size());
        for (const auto& entry : json) {
            uploads.push_back(pellix::Upload::fromJson(entry));
        }
        benchmark::DoNotOptimize(uploads);
    }
}

} // namespace

BENCHMARK(decodeHistory)->Unit(benchmark::kMicrosecond);
