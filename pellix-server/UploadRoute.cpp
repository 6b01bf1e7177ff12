#include "pellix-server/UploadRoute.hpp"

#include "pellix-server/Connection.hpp"
#include "pellix-server/HttpRefusal.hpp"
#include "pellix-server/MultipartReader.hpp"
#include "pellix-server/RandomText.hpp"
#include "pellix-server/Responses.hpp"
#include "pellix-server/UploadReceiver.hpp"

#include "PellixKit/net/MediaTypes.hpp"
#include "PellixKit/net/PercentEncoding.hpp"
#include "PellixKit/records/Expiry.hpp"
#include "PellixKit/records/Limits.hpp"
#include "PellixKit/records/StoredFile.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>

namespace pellix::server {

namespace {

constexpr std::size_t maxPartHeaderBytes = 8192;
constexpr std::size_t maxPreambleBytes = 1024;
// How much of a refused body is still read, so its answer can arrive in order.
constexpr std::int64_t drainBytes = 1024 * 1024;

std::optional<std::int64_t> contentLength(const httplib::Request& request) {
    if (!request.has_header("Content-Length")) {
        return std::nullopt;
    }
    const std::string text = request.get_header_value("Content-Length");
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::int64_t UploadRoute::overheadAllowance() const {
    // The most a body can spend on anything but file bytes: every part's head and delimiter,
    // the preamble and the closing delimiter.
    return static_cast<std::int64_t>(state_.config.maxPartsPerUpload * (maxPartHeaderBytes + 80) +
                                     maxPreambleBytes + 80);
}

std::string UploadRoute::tooLarge(const Admission& admission, const std::string& name) const {
    // Refused while streaming, before the whole size is known: the sentence names the ceiling.
    Limits::Tier tier = Limits::Tier::paying;
    if (!admission.key) {
        tier = Limits::Tier::anonymous;
    } else if (admission.key->plan == PlanKind::free) {
        tier = Limits::Tier::free;
    }
    return Limits::overCeiling(name, admission.plan.maxFile, tier, state_.appPage());
}

std::string UploadRoute::overQuota(const Admission& admission) const {
    return "This upload would take your key past its " +
           Limits::humanSize(admission.plan.quotaBytes) +
           " of storage. Delete some of your files first, or see " + state_.appPage() +
           " for a larger plan.";
}

UploadRoute::Admission UploadRoute::admit(const httplib::Request& request, bool record) const {
    Admission admission;
    admission.key = state_.keyOf(request);
    admission.plan = state_.planOf(admission.key);
    const Date now = state_.clock.now();

    const auto boundary = MultipartReader::boundaryOf(request.get_header_value("Content-Type"));
    if (!boundary) {
        throw HttpRefusal(400, "An upload must be a multipart/form-data body with a boundary, "
                               "its files in parts named \"file\".");
    }
    admission.boundary = *boundary;

    const std::int64_t retention = admission.plan.retentionSeconds;
    const std::string expiresIn = request.get_header_value("X-Expires-In");
    if (expiresIn.empty()) {
        if (retention > 0) {
            admission.expiresAt = now + std::chrono::seconds{retention};
        }
    } else {
        const auto duration = Expiry::parse(expiresIn);
        if (!duration) {
            throw HttpRefusal(400, "X-Expires-In must be a positive whole number followed by "
                                   "m, h or d, such as 30m, 12h or 7d.");
        }
        if (retention > 0 && duration->count() > retention) {
            throw HttpRefusal(400, std::string(admission.key ? "Your plan keeps files"
                                                             : "Files uploaded without a key "
                                                               "are kept") +
                                       " at most " + retentionText(retention) +
                                       "; ask for that or less.");
        }
        admission.expiresAt = now + *duration;
    }

    if (!admission.key) {
        const auto wait = record ? state_.anonymousUploads.admit(request.remote_addr)
                                 : state_.anonymousUploads.wait(request.remote_addr);
        if (wait) {
            throw HttpRefusal(429,
                              "Too many uploads from your address just now. Wait " +
                                  std::to_string(*wait) + " seconds, or use a key.",
                              *wait);
        }
    }

    // The length bounds the file bytes inside: refuse now what cannot possibly fit.
    if (const auto length = contentLength(request)) {
        const std::int64_t spare = overheadAllowance();
        if (admission.key && admission.plan.quotaBytes > 0) {
            const Usage usage = state_.files.usage(admission.key->id, now);
            if (*length - spare > admission.plan.quotaBytes - usage.bytes) {
                throw HttpRefusal(413, overQuota(admission));
            }
        }
        // Divided rather than multiplied: a plan's ceiling may be near the largest number.
        const auto parts =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(state_.config.maxPartsPerUpload));
        if ((*length - spare) / parts > admission.plan.maxFile) {
            throw HttpRefusal(413, tooLarge(admission, "This upload"));
        }
    }
    return admission;
}

int UploadRoute::expectContinue(const httplib::Request& request,
                                httplib::Response& response) const {
    try {
        admit(request, false);
        return 100;
    } catch (const HttpRefusal& refusal) {
        Responses::refuse(response, refusal);
        return refusal.status();
    }
}

void UploadRoute::handle(const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) const {
    Admission admission;
    try {
        admission = admit(request, true);
    } catch (const HttpRefusal& refusal) {
        Responses::refuse(response, refusal);
        // A small body is read and dropped so the connection can serve the next request;
        // a large one is left unread, and the answer goes out at once.
        const auto length = contentLength(request);
        bool consumed = length == 0;
        if (length && *length <= drainBytes) {
            const_cast<httplib::Request&>(request).headers.erase("Content-Type");
            consumed = reader([](const char*, std::size_t) { return true; });
        }
        if (!consumed) {
            Connection::markUnread();
        }
        return;
    }

    UploadRules rules;
    rules.maxFile = admission.plan.maxFile;
    if (admission.key && admission.plan.quotaBytes > 0) {
        rules.quotaLeft = admission.plan.quotaBytes -
                          state_.files.usage(admission.key->id, state_.clock.now()).bytes;
    }
    rules.tooLarge = [&](const std::string& name) { return tooLarge(admission, name); };
    rules.overQuota = [&] { return overQuota(admission); };

    UploadReceiver receiver(state_.blobs, rules, state_.stopping);
    MultipartReader parser(admission.boundary, receiver,
                           {maxPartHeaderBytes, state_.config.maxPartsPerUpload, maxPreambleBytes});
    std::optional<HttpRefusal> refusal;

    // cpp-httplib runs its own multipart parser, which holds each part in memory, for any
    // multipart Content-Type; without the header it hands over the raw bytes as they come.
    auto& editable = const_cast<httplib::Request&>(request);
    editable.headers.erase("Content-Type");

    std::int64_t drained = 0;
    const bool read = reader([&](const char* data, std::size_t length) {
        if (refusal) {
            drained += static_cast<std::int64_t>(length);
            return drained <= drainBytes;
        }
        try {
            parser.feed(std::string_view(data, length));
            return true;
        } catch (const HttpRefusal& error) {
            refusal = error;
        } catch (const MultipartError& error) {
            refusal = HttpRefusal(400, error.what());
        } catch (const std::exception& error) {
            std::cerr << "pellix-server: upload failed: " << error.what() << '\n';
            refusal = HttpRefusal(500, "The service could not take the upload just now. Try "
                                       "again later.");
        }
        // The part already written is gone with the receiver; a little more of the body is
        // read so that a small upload still gets its answer on a reusable connection.
        return !state_.stopping;
    });
    try {
        if (!read && !refusal) {
            refusal = HttpRefusal(400, "The upload ended before its last part was complete.");
        }
        if (refusal) {
            throw *refusal;
        }
        try {
            parser.finish();
        } catch (const MultipartError& error) {
            throw HttpRefusal(400, error.what());
        }
        std::vector<ReceivedFile> received = receiver.take();
        if (received.empty()) {
            throw HttpRefusal(400, "The upload carried no file. Send each file as a part "
                                   "named \"file\" with a file name.");
        }

        const Date now = state_.clock.now();
        std::vector<FileRecord> records;
        const auto quota = admission.key && admission.plan.quotaBytes > 0
                               ? std::optional(admission.plan.quotaBytes)
                               : std::nullopt;
        bool added = false;
        try {
            for (auto& file : received) {
                FileRecord record;
                record.id = RandomText::base62(16);
                record.name = file.name;
                record.sizeBytes = file.sizeBytes;
                record.mediaType = MediaTypes::forName(file.name);
                if (admission.key) {
                    record.keyId = admission.key->id;
                }
                record.createdAt = now;
                record.expiresAt = admission.expiresAt;
                records.push_back(record);
                state_.blobs.commit(file.temp, record.id);
            }
            // The rows land together, after the last byte is in place; the quota is checked
            // again inside the same transaction, as other uploads of the key may have landed.
            try {
                added = state_.files.add(records, quota, now);
            } catch (const DatabaseError& error) {
                if (error.full()) {
                    throw HttpRefusal::storageFull();
                }
                throw;
            }
        } catch (...) {
            for (const auto& record : records) {
                state_.blobs.remove(record.id);
            }
            throw;
        }
        if (!added) {
            for (const auto& record : records) {
                state_.blobs.remove(record.id);
            }
            throw HttpRefusal(413, overQuota(admission));
        }

        nlohmann::json files = nlohmann::json::array();
        for (const auto& record : records) {
            const auto url = Url::parse(state_.publicUrl() + "f/" + record.id + "/" +
                                        PercentEncoding::encode(record.name));
            files.push_back(
                StoredFile{*url, record.name, record.sizeBytes, record.expiresAt}.toJson());
        }
        response.status = 201;
        response.set_content(nlohmann::json{{"files", files}}.dump(), "application/json");
    } catch (const HttpRefusal& error) {
        Responses::refuse(response, error);
        if (!read) {
            Connection::markUnread();
        }
    }
}

} // namespace pellix::server
