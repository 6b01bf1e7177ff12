#pragma once

#include "PellixDava/model/MoveFiles.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pellix::testing {

// File operations on paths only: what exists is a set the test fills, every operation goes
// into `journal` in order ("trash P", "copy A -> B", "marks P"), and trashing a path or copying
// to a path named in the failures fails with that path's sentence.
class FakeMoveFiles : public app::MoveFiles {
  public:
    bool exists(const std::filesystem::path& path) const override;
    std::optional<std::string> trash(const std::filesystem::path& path) override;
    std::optional<std::string> copy(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
    void removeDownloadMarks(const std::filesystem::path& path) override;

    std::set<std::filesystem::path> existing;
    std::map<std::filesystem::path, std::string> trashFailures;
    // Keyed by the copy's destination.
    std::map<std::filesystem::path, std::string> copyFailures;
    std::vector<std::string> journal;
};

} // namespace pellix::testing
