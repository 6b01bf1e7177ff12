/*
 * Serves an upload in three stages. admit judges the request head and throws HttpRefusal; it
 * resolves the key and plan, the boundary, the expiry and the anonymous rate limit, and bounds the
 * Content-Length. begin wraps an admission in an UploadBody, which drives MultipartReader over an
 * UploadReceiver as body bytes arrive. store then commits every temporary file as a blob and adds
 * all rows in one call, removing the committed blobs if anything fails. Refusals from any stage
 * become answers through Responses::refusal. The admission checks and the streaming checks share
 * the sentences built by tooLarge and overQuota.
 */
#include "pellix-server/UploadRoute.hpp"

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

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>

namespace pellix::server {

namespace {

// These caps are handed to the parser and also sized into overheadAllowance.
constexpr std::size_t maxPartHeaderBytes = 8192;
constexpr std::size_t maxPreambleBytes = 1024;
} // namespace

// For example, with maxPartsPerUpload at 10 this gives 10 × (8192 + 80) + 1024 + 80 = 83824 bytes.
std::int64_t UploadRoute::overheadAllowance() const {
    // The most a body can spend on anything but file bytes: every part's head and delimiter,
    // the preamble and the closing delimiter.
    return static_cast<std::int64_t>(state_.config.maxPartsPerUpload * (maxPartHeaderBytes + 80) +
                                     maxPreambleBytes + 80);
}

// The tier is anonymous without a key, free for a key on the free plan, and paying for any other
// key.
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

UploadRoute::Admission UploadRoute::admit(const HttpRequest& request) const {
    Admission admission;
    admission.key = state_.keyOf(request);
    admission.plan = state_.planOf(admission.key);
    const Date now = state_.clock.now();

    // The boundary must be known before any of the body can be parsed, so a missing one is refused
    // from the head alone.
    const auto boundary = MultipartReader::boundaryOf(request.headerOr("Content-Type"));
    if (!boundary) {
        throw HttpRefusal(400, "An upload must be a multipart/form-data body with a boundary, "
                               "its files in parts named \"file\".");
    }
    admission.boundary = *boundary;

    const std::int64_t retention = admission.plan.retentionSeconds;
    const std::string expiresIn = request.headerOr("X-Expires-In");
    // Without the header, files expire after the plan's retention when it is positive; otherwise
    // expiresAt stays empty.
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
        // A retention of zero or less sets no ceiling. For example, with a retention of 86400
        // seconds, "7d" is 604800 seconds and is refused.
        if (retention > 0 && duration->count() > retention) {
            throw HttpRefusal(400, std::string(admission.key ? "Your plan keeps files"
                                                             : "Files uploaded without a key "
                                                               "are kept") +
                                       " at most " + retentionText(retention) +
                                       "; ask for that or less.");
        }
        admission.expiresAt = now + *duration;
    }

    // The rate limit is consulted only after the boundary and expiry checks have passed, so a
    // request refused by those is not counted.
    if (!admission.key) {
        // The client is found through the trusted proxies, so clients behind one trusted proxy are
        // each limited on their own address.
        const auto wait =
            state_.anonymousUploads.admit(state_.config.trustedProxies.clientOf(request));
        if (wait) {
            throw HttpRefusal(429,
                              "Too many uploads from your address just now. Wait " +
                                  std::to_string(*wait) + " seconds, or use a key.",
                              *wait);
        }
    }

    // The length bounds the file bytes inside: refuse now what cannot possibly fit.
    if (const auto length = request.contentLength()) {
        // The overhead is subtracted so that only bytes that could be file bytes count. If the
        // length is below the overhead, the difference is negative and neither check refuses.
        const std::int64_t spare = overheadAllowance();
        if (admission.key && admission.plan.quotaBytes > 0) {
            const Usage usage = state_.files.usage(admission.key->id, now);
            // For example, with a quota of 1000, 900 bytes used, a length of 84000 and a spare of
            // 83824, 176 exceeds the 100 left, so the answer is 413.
            if (*length - spare > admission.plan.quotaBytes - usage.bytes) {
                throw HttpRefusal(413, overQuota(admission));
            }
        }
        // Divided rather than multiplied: a plan's ceiling may be near the largest number.
        const auto parts =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(state_.config.maxPartsPerUpload));
        // Split evenly over the most parts allowed, if each share still exceeds maxFile then at
        // least one file must. For example, 1000 file bytes over 10 parts is 100 each, which is
        // refused when maxFile is 99.
        if ((*length - spare) / parts > admission.plan.maxFile) {
            throw HttpRefusal(413, tooLarge(admission, "This upload"));
        }
    }
    return admission;
}

namespace {

// One upload's body, parsed as it arrives into temporary files.
class UploadBody final : public BodyReader {
  public:
    // Members are built in declaration order. rules() reads admission_, and parser_ takes
    // receiver_, so both must already exist. The boundary is read from admission_ because the
    // argument has been moved from.
    UploadBody(const UploadRoute& route, UploadRoute::Admission admission)
        : route_(route), admission_(std::move(admission)),
          receiver_(route.state().blobs, rules(), route.state().stopping),
          parser_(admission_.boundary, receiver_,
                  {maxPartHeaderBytes, route.state().config.maxPartsPerUpload, maxPreambleBytes}) {}

    // nullopt asks for more bytes. An answer carries the refusal. A malformed body surfaces as
    // MultipartError and becomes a 400.
    std::optional<HttpAnswer> feed(std::string_view bytes) override {
        try {
            parser_.feed(bytes);
            return std::nullopt;
        } catch (const HttpRefusal& refusal) {
            return Responses::refusal(refusal);
        } catch (const MultipartError& error) {
            return Responses::refusal(HttpRefusal(400, error.what()));
        }
    }

    HttpAnswer finish() override {
        try {
            // The inner catch turns a parser error into an HttpRefusal, so the outer catch answers
            // both that error and the refusals thrown by store.
            try {
                parser_.finish();
            } catch (const MultipartError& error) {
                throw HttpRefusal(400, error.what());
            }
            // take moves the temporary files out, so store owns them from here.
            return route_.store(admission_, receiver_.take());
        } catch (const HttpRefusal& refusal) {
            return Responses::refusal(refusal);
        }
    }

  private:
    // The remaining quota is taken once, when the body starts. store checks it again when the rows
    // are added.
    UploadRules rules() const {
        UploadRules rules;
        rules.maxFile = admission_.plan.maxFile;
        const ServiceState& state = route_.state();
        if (admission_.key && admission_.plan.quotaBytes > 0) {
            rules.quotaLeft = admission_.plan.quotaBytes -
                              state.files.usage(admission_.key->id, state.clock.now()).bytes;
        }
        // The lambdas capture this. They are held in receiver_, which lives inside this same
        // UploadBody, so they never outlive it.
        rules.tooLarge = [this](const std::string& name) {
            return route_.tooLarge(admission_, name);
        };
        rules.overQuota = [this] { return route_.overQuota(admission_); };
        return rules;
    }

    const UploadRoute& route_;
    const UploadRoute::Admission admission_;
    UploadReceiver receiver_;
    MultipartReader parser_;
};

} // namespace

std::variant<HttpAnswer, std::unique_ptr<BodyReader>>
UploadRoute::begin(const HttpRequest& request) const {
    try {
        // A refusal from admit becomes an answer before any of the body is read.
        return std::make_unique<UploadBody>(*this, admit(request));
    } catch (const HttpRefusal& refusal) {
        return Responses::refusal(refusal);
    }
}

HttpAnswer UploadRoute::store(const Admission& admission,
                              std::vector<ReceivedFile> received) const {
    // A body that parsed cleanly but carried no "file" part ends here.
    if (received.empty()) {
        throw HttpRefusal(400, "The upload carried no file. Send each file as a part "
                               "named \"file\" with a file name.");
    }
    const Date now = state_.clock.now();
    std::vector<FileRecord> records;
    // A quota is passed to files.add only for a key whose plan has a positive quota.
    const auto quota = admission.key && admission.plan.quotaBytes > 0
                           ? std::optional(admission.plan.quotaBytes)
                           : std::nullopt;
    bool added = false;
    try {
        for (auto& file : received) {
            FileRecord record;
            // The 16-character id names both the blob and the link's path segment.
            record.id = RandomText::base62(16);
            record.name = file.name;
            record.sizeBytes = file.sizeBytes;
            record.mediaType = MediaTypes::forName(file.name);
            if (admission.key) {
                record.keyId = admission.key->id;
            }
            record.createdAt = now;
            record.expiresAt = admission.expiresAt;
            // The record is pushed before its blob is committed, so the cleanup below also covers
            // an id whose commit threw.
            records.push_back(record);
            state_.blobs.commit(file.temp, record.id);
        }
        // The rows land together, after the last byte is in place; the quota is checked
        // again inside the same transaction, as other uploads of the key may have landed.
        try {
            added = state_.files.add(records, quota, now);
        } catch (const DatabaseError& error) {
            // Only a database-full error becomes the storage-full refusal; any other database
            // error is rethrown unchanged.
            if (error.full()) {
                throw HttpRefusal::storageFull();
            }
            throw;
        }
    } catch (...) {
        // On any failure, the blobs of every record gathered so far are removed before the error
        // propagates.
        for (const auto& record : records) {
            state_.blobs.remove(record.id);
        }
        throw;
    }
    // false means the quota check inside add turned the rows down, so the blobs that were already
    // committed are removed.
    if (!added) {
        for (const auto& record : records) {
            state_.blobs.remove(record.id);
        }
        throw HttpRefusal(413, overQuota(admission));
    }

    nlohmann::json files = nlohmann::json::array();
    for (const auto& record : records) {
        // The link is the public URL followed by f/, the id, and the percent-encoded name; "notes
        // for you.txt" becomes notes%20for%20you.txt.
        const auto url = Url::parse(state_.publicUrl() + "f/" + record.id + "/" +
                                    PercentEncoding::encode(record.name));
        files.push_back(StoredFile{*url, record.name, record.sizeBytes, record.expiresAt}.toJson());
    }
    // The files are listed in the order their parts arrived.
    return Responses::json(201, nlohmann::json{{"files", files}});
}

} // namespace pellix::server
