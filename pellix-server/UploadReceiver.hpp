#pragma once

#include "pellix-server/BlobStore.hpp"
#include "pellix-server/MultipartReader.hpp"

#include "PellixKit/base/TempFile.hpp"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellix::server {

struct ReceivedFile {
    TempFile temp;
    std::string name;
    std::int64_t sizeBytes = 0;
};

struct UploadRules {
    std::int64_t maxFile = 0;
    // What the key may still add; none for uploads without a key.
    std::optional<std::int64_t> quotaLeft;
    // The refusal sentences, given the offending file's stored name.
    std::function<std::string(const std::string& name)> tooLarge;
    std::function<std::string()> overQuota;
};

// Takes the parts of one upload as they are parsed and writes each "file" part to its own
// temporary file, refusing (HttpRefusal) as soon as a rule is broken: a part that is not a
// named file, a file over the plan's ceiling, the key's quota exceeded, the service
// stopping. Temporary files of a refused or abandoned upload go when the receiver does.
class UploadReceiver : public MultipartReader::Handler {
  public:
    UploadReceiver(const BlobStore& blobs, UploadRules rules, const std::atomic<bool>& stopping);

    void beginPart(const PartHead& head) override;
    void partData(std::string_view bytes) override;
    void endPart() override;

    // The finished files in part order; the receiver no longer owns them.
    std::vector<ReceivedFile> take();

  private:
    const BlobStore& blobs_;
    UploadRules rules_;
    const std::atomic<bool>& stopping_;
    std::vector<ReceivedFile> files_;
    std::int64_t total_ = 0;
    // Declared after files_ so that it closes before the files are removed.
    std::ofstream out_;
};

} // namespace pellix::server
