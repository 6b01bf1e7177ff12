/*
 * Streams each "file" part of one upload into its own temporary file from the blob store, throwing
 * HttpRefusal the moment a rule is broken. beginPart checks the part's field and file name,
 * creates the temporary file and opens out_ on it. partData adds the chunk to the file's and the
 * upload's running totals, checks both limits, and only then writes. endPart closes the stream.
 * For each part the calls must run beginPart, then partData any number of times, then endPart,
 * because partData writes through out_ into files_.back(). take hands the finished files to the
 * caller.
 */
#include "pellix-server/UploadReceiver.hpp"

#include "pellix-server/FileNames.hpp"
#include "pellix-server/HttpRefusal.hpp"

namespace pellix::server {

UploadReceiver::UploadReceiver(const BlobStore& blobs, UploadRules rules,
                               const std::atomic<bool>& stopping)
    : blobs_(blobs), rules_(std::move(rules)), stopping_(stopping) {}

void UploadReceiver::beginPart(const PartHead& head) {
    if (head.field != "file") {
        // The field name is echoed only after safeBaseName has cleaned it, and as an empty string
        // when nothing usable is left.
        throw HttpRefusal(400, "The upload may only carry parts named \"file\"; this one is "
                               "named \"" +
                                   FileNames::safeBaseName(head.field).value_or("") + "\".");
    }
    if (!head.fileName || head.fileName->empty()) {
        throw HttpRefusal(400, "Each file in the upload needs a file name, and one had none.");
    }
    const auto name = FileNames::safeBaseName(*head.fileName);
    if (!name) {
        throw HttpRefusal(400, "A file in the upload has a name with nothing usable left once "
                               "folders and control characters are taken out. Rename it and "
                               "try again.");
    }
    // The size starts at zero and grows in partData.
    ReceivedFile file{blobs_.createTemp(), *name, 0};
    out_.open(file.temp.path(), std::ios::binary | std::ios::trunc);
    // The file is pushed before out_ is checked, so a temporary file that failed to open is still
    // owned by files_ when the refusal is thrown.
    files_.push_back(std::move(file));
    if (!out_) {
        throw HttpRefusal::storageFull();
    }
}

void UploadReceiver::partData(std::string_view bytes) {
    if (stopping_) {
        throw HttpRefusal(503, "The service is shutting down. Try again in a moment.");
    }
    // This relies on beginPart having added this part's file.
    ReceivedFile& file = files_.back();
    const auto size = static_cast<std::int64_t>(bytes.size());
    // The totals grow before the checks, so a chunk that would cross a limit is refused without
    // writing any of it. For example, with maxFile 100 and 90 bytes written, a 20-byte chunk makes
    // 110 and is refused.
    file.sizeBytes += size;
    total_ += size;
    if (file.sizeBytes > rules_.maxFile) {
        throw HttpRefusal(413, rules_.tooLarge(file.name));
    }
    // total_ spans every part of this upload, so the quota is checked against the sum. With no
    // quotaLeft, this check is skipped.
    if (rules_.quotaLeft && total_ > *rules_.quotaLeft) {
        throw HttpRefusal(413, rules_.overQuota());
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) {
        throw HttpRefusal::storageFull();
    }
}

void UploadReceiver::endPart() {
    out_.close();
    // A failed close, such as a final flush that could not be written, is reported as storage
    // full.
    if (!out_) {
        throw HttpRefusal::storageFull();
    }
}

std::vector<ReceivedFile> UploadReceiver::take() {
    return std::move(files_);
}

} // namespace pellix::server
