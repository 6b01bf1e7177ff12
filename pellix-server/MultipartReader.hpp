#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellix::server {

// The body is not well-formed multipart; what() is a sentence for the sender.
class MultipartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PartHead {
    // The form field's name ("name" of Content-Disposition).
    std::string field;
    // "filename*" (RFC 5987, UTF-8) when present, else "filename"; nullopt when neither is.
    std::optional<std::string> fileName;
    std::string contentType;
};

// A push parser for multipart/form-data: bytes go in as they arrive, and each part's head
// and body come out through the Handler without the part ever being held whole. Only the
// part headers and a boundary's length of body are buffered, so memory stays small
// whatever the sizes of the parts.
class MultipartReader {
  public:
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void beginPart(const PartHead& head) = 0;
        virtual void partData(std::string_view bytes) = 0;
        virtual void endPart() = 0;
    };

    struct Bounds {
        std::size_t maxHeaderBytes = 8192;
        std::size_t maxParts = 100;
        std::size_t maxPreambleBytes = 1024;
    };

    MultipartReader(std::string_view boundary, Handler& handler, Bounds bounds);
    MultipartReader(std::string_view boundary, Handler& handler)
        : MultipartReader(boundary, handler, Bounds{}) {}

    // Throws MultipartError; exceptions from the handler pass through unchanged.
    void feed(std::string_view bytes);
    // Throws MultipartError unless the closing delimiter has been read.
    void finish() const;
    bool complete() const { return state_ == State::epilogue; }

    // The boundary parameter of a multipart/form-data Content-Type; nullopt for any other
    // type or a missing, empty or over-long (more than 70 characters) boundary.
    static std::optional<std::string> boundaryOf(std::string_view contentType);

  private:
    enum class State { preamble, afterDelimiter, headers, body, epilogue };

    // Each consumes from the front of buffer_; false when more bytes are needed.
    bool readPreamble();
    bool readAfterDelimiter();
    bool readHeaders();
    bool readBody();
    PartHead parseHead(std::string_view block) const;

    std::string delimiter_;
    Handler& handler_;
    Bounds bounds_;
    State state_ = State::preamble;
    std::string buffer_;
    std::size_t preambleSeen_ = 0;
    std::size_t parts_ = 0;
};

} // namespace pellix::server
