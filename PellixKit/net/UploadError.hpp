#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pellix {

// The one error of the service protocol. what() and errorDescription() give the text that
// is shown to the user.
class UploadError : public std::exception {
  public:
    enum class Kind { refused, unreachable, unreadable, nothingToSend };

    static UploadError refused(std::int64_t status, std::string reason);
    static UploadError unreachable(std::string description);
    static UploadError unreadable(std::string description);
    static UploadError nothingToSend();

    Kind kind() const { return kind_; }
    // The HTTP status of a refusal (0 when the answer was no HTTP answer); 0 otherwise.
    std::int64_t status() const { return status_; }
    // The associated text: the reason, or the transport or decoding description.
    const std::string& detail() const { return detail_; }

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const UploadError& other) const {
        return kind_ == other.kind_ && status_ == other.status_ && detail_ == other.detail_;
    }

  private:
    UploadError(Kind kind, std::int64_t status, std::string detail);

    Kind kind_;
    std::int64_t status_;
    std::string detail_;
    std::string description_;
};

// The user-facing reason for a request the service refused with `status`: the "error" text
// of its JSON answer when there is one, else a sentence for the status.
std::string refusalReason(const Bytes& body, long status);

} // namespace pellix
