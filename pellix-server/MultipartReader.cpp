/*
 * Parses a multipart/form-data body pushed in pieces with a state machine: preamble up to the
 * first delimiter, then for each part the line after its delimiter, its headers and its body,
 * until a delimiter followed by "--" reaches the epilogue. Every state works on the front of
 * buffer_, which holds only unread bytes, and reports through the Handler as beginPart, any number
 * of partData calls and endPart. Bounds are enforced as bytes arrive by throwing MultipartError,
 * and finish must follow the last feed to tell a truncated body from a complete one.
 */
#include "pellix-server/MultipartReader.hpp"

#include "PellixKit/base/Ascii.hpp"
#include "PellixKit/net/PercentEncoding.hpp"

#include <vector>

namespace pellix::server {

namespace {

// Strips spaces and tabs from both ends; all-blank text gives an empty view, and "  a b \t" gives
// "a b".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Parameter {
    std::string name;
    std::string value;
};

// "type; a=b; c=\"d; e\"" into the type and its parameters. Inside quotes only an escaped
// quote or backslash is unescaped; any other backslash is kept, as browsers send Windows
// paths unescaped.
std::string splitParameters(std::string_view text, std::vector<Parameter>& parameters) {
    // Walks from one ';' to the next after the type. A parameter without '=' is kept with an empty
    // value, names are lowercased but values are not, and anything after a closing quote up to the
    // next ';' is dropped. For example form-data; name="f"; filename="a\b.txt" yields type
    // form-data, name f and filename a\b.txt.
    std::size_t at = text.find(';');
    std::string type = Ascii::lowered(trimmed(text.substr(0, at)));
    while (at != std::string_view::npos && at < text.size()) {
        ++at;
        const std::size_t equals = text.find_first_of("=;", at);
        if (equals == std::string_view::npos || text[equals] == ';') {
            const std::string_view bare = trimmed(text.substr(at, equals - at));
            if (!bare.empty()) {
                parameters.push_back({Ascii::lowered(bare), {}});
            }
            at = equals;
            continue;
        }
        Parameter parameter{Ascii::lowered(trimmed(text.substr(at, equals - at))), {}};
        at = equals + 1;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        if (at < text.size() && text[at] == '"') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const char c = text[at];
                if (c == '\\' && at + 1 < text.size() &&
                    (text[at + 1] == '"' || text[at + 1] == '\\')) {
                    parameter.value += text[at + 1];
                    at += 2;
                } else if (c == '"') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    parameter.value += c;
                    ++at;
                }
            }
            // boundaryOf turns this into nullopt, while from parseHead it reaches the caller of
            // feed.
            if (!closed) {
                throw MultipartError("A part's Content-Disposition has an unclosed quote.");
            }
            at = text.find(';', at);
        } else {
            const std::size_t end = text.find(';', at);
            parameter.value = std::string(trimmed(text.substr(at, end - at)));
            at = end;
        }
        parameters.push_back(std::move(parameter));
    }
    return type;
}

// RFC 5987 ext-value: charset'language'percent-encoded. Only UTF-8 is taken.
std::optional<std::string> extendedValue(std::string_view value) {
    // The charset before the first quote must be utf-8 in any case, the language between the
    // quotes is ignored, and what follows the second quote goes to PercentEncoding::decode; a
    // missing quote or another charset gives nullopt.
    const auto quote = value.find('\'');
    if (quote == std::string_view::npos || Ascii::lowered(value.substr(0, quote)) != "utf-8") {
        return std::nullopt;
    }
    const auto second = value.find('\'', quote + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    return PercentEncoding::decode(value.substr(second + 1));
}

} // namespace

// A boundary "xyz" gives the 7-byte delimiter "\r\n--xyz", so the line break before each later
// delimiter belongs to it and never reaches partData.
MultipartReader::MultipartReader(std::string_view boundary, Handler& handler, Bounds bounds)
    : delimiter_("\r\n--" + std::string(boundary)), handler_(handler), bounds_(bounds),
      // The first delimiter may open the body without a line break before it.
      buffer_("\r\n") {}

// The type is compared lowercased, the first boundary parameter wins, and a boundary holding CR or
// LF is refused like an empty or over-long one.
std::optional<std::string> MultipartReader::boundaryOf(std::string_view contentType) {
    std::vector<Parameter> parameters;
    try {
        if (splitParameters(contentType, parameters) != "multipart/form-data") {
            return std::nullopt;
        }
    } catch (const MultipartError&) {
        return std::nullopt;
    }
    for (const auto& parameter : parameters) {
        if (parameter.name == "boundary") {
            if (parameter.value.empty() || parameter.value.size() > 70 ||
                parameter.value.find_first_of("\r\n") != std::string::npos) {
                return std::nullopt;
            }
            return parameter.value;
        }
    }
    return std::nullopt;
}

// Runs the reader for the current state until one needs more bytes or the closing delimiter is
// read, so one feed may carry several whole parts.
void MultipartReader::feed(std::string_view bytes) {
    if (state_ == State::epilogue) {
        return; // whatever follows the closing delimiter is ignored
    }
    buffer_.append(bytes);
    bool progress = true;
    while (progress) {
        switch (state_) {
        case State::preamble:
            progress = readPreamble();
            break;
        case State::afterDelimiter:
            progress = readAfterDelimiter();
            break;
        case State::headers:
            progress = readHeaders();
            break;
        case State::body:
            progress = readBody();
            break;
        case State::epilogue:
            buffer_.clear();
            progress = false;
            break;
        }
    }
}

// Still in preamble means no delimiter was ever found; any other state but epilogue means the body
// stopped mid-part or before its closing "--".
void MultipartReader::finish() const {
    if (state_ == State::preamble) {
        throw MultipartError("The upload held no multipart parts.");
    }
    if (state_ != State::epilogue) {
        throw MultipartError("The upload ended before its last part was complete.");
    }
}

bool MultipartReader::readPreamble() {
    const auto at = buffer_.find(delimiter_);
    if (at == std::string::npos) {
        // Keeps the delimiter's length minus one so a delimiter split across feeds still matches,
        // and counts the rest as preamble: with a 7-byte delimiter and 100 unmatched bytes, 94 are
        // dropped and counted and 6 stay.
        const std::size_t keep = delimiter_.size() - 1;
        if (buffer_.size() > keep) {
            preambleSeen_ += buffer_.size() - keep;
            buffer_.erase(0, buffer_.size() - keep);
        }
        if (preambleSeen_ > bounds_.maxPreambleBytes) {
            throw MultipartError("The upload's body does not start with the multipart boundary "
                                 "its Content-Type names.");
        }
        return false;
    }
    if (preambleSeen_ + at > bounds_.maxPreambleBytes) {
        throw MultipartError("The upload's body does not start with the multipart boundary "
                             "its Content-Type names.");
    }
    buffer_.erase(0, at + delimiter_.size());
    state_ = State::afterDelimiter;
    return true;
}

bool MultipartReader::readAfterDelimiter() {
    // Two bytes decide between "--", which closes the body, and the padding line that opens
    // another part.
    if (buffer_.size() < 2) {
        return false;
    }
    if (buffer_.compare(0, 2, "--") == 0) {
        state_ = State::epilogue;
        buffer_.clear();
        return false;
    }
    const auto lineEnd = buffer_.find("\r\n");
    if (lineEnd == std::string::npos) {
        // While the CRLF is still missing, only spaces, tabs and CR may wait here, and at most 256
        // bytes of them.
        if (buffer_.size() > 256 || buffer_.find_first_not_of(" \t\r") != std::string::npos) {
            throw MultipartError("A multipart boundary in the upload is followed by stray text.");
        }
        return false;
    }
    if (!trimmed(std::string_view(buffer_).substr(0, lineEnd)).empty()) {
        throw MultipartError("A multipart boundary in the upload is followed by stray text.");
    }
    buffer_.erase(0, lineEnd + 2);
    // Parts are counted as they open, so with the default 100 the 101st throws before its headers
    // are read.
    if (++parts_ > bounds_.maxParts) {
        throw MultipartError("The upload carries more than " + std::to_string(bounds_.maxParts) +
                             " parts. Send the files in smaller batches.");
    }
    state_ = State::headers;
    return true;
}

bool MultipartReader::readHeaders() {
    std::size_t end = 0;
    std::size_t skip = 0;
    // A part with no headers has its blank line at once; otherwise the head ends at the first
    // empty line.
    if (buffer_.compare(0, 2, "\r\n") == 0) {
        end = 0;
        skip = 2;
    } else {
        end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (buffer_.size() > bounds_.maxHeaderBytes) {
                throw MultipartError("A part's headers are longer than the " +
                                     std::to_string(bounds_.maxHeaderBytes) +
                                     " bytes this service reads.");
            }
            return false;
        }
        skip = 4;
    }
    // Checked again once the blank line is found, since a whole head can arrive in a single feed.
    if (end > bounds_.maxHeaderBytes) {
        throw MultipartError("A part's headers are longer than the " +
                             std::to_string(bounds_.maxHeaderBytes) + " bytes this service reads.");
    }
    // Parsed before the erase because block is a view into buffer_; the handler is called last,
    // with the state already on the body.
    const PartHead head = parseHead(std::string_view(buffer_).substr(0, end));
    buffer_.erase(0, end + skip);
    state_ = State::body;
    handler_.beginPart(head);
    return true;
}

PartHead MultipartReader::parseHead(std::string_view block) const {
    PartHead head;
    bool disposition = false;
    std::size_t at = 0;
    // Each CRLF-separated line needs a colon after at least one character; names are lowercased,
    // values trimmed, only content-type and content-disposition are used, and a later copy
    // replaces an earlier one.
    while (at < block.size()) {
        auto lineEnd = block.find("\r\n", at);
        if (lineEnd == std::string_view::npos) {
            lineEnd = block.size();
        }
        const std::string_view line = block.substr(at, lineEnd - at);
        at = lineEnd + 2;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            throw MultipartError("A part of the upload has a malformed header line.");
        }
        const std::string name = Ascii::lowered(trimmed(line.substr(0, colon)));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (name == "content-type") {
            head.contentType = std::string(value);
        } else if (name == "content-disposition") {
            std::vector<Parameter> parameters;
            if (splitParameters(value, parameters) != "form-data") {
                throw MultipartError("Each part of the upload must be form-data.");
            }
            disposition = true;
            std::optional<std::string> extended;
            for (const auto& parameter : parameters) {
                if (parameter.name == "name") {
                    head.field = parameter.value;
                } else if (parameter.name == "filename") {
                    head.fileName = parameter.value;
                } else if (parameter.name == "filename*") {
                    extended = extendedValue(parameter.value);
                }
            }
            // filename* overrides filename in whatever order they come, but only when it decoded;
            // a non-UTF-8 one leaves the plain filename.
            if (extended) {
                head.fileName = extended;
            }
        }
    }
    if (!disposition) {
        throw MultipartError("A part of the upload has no Content-Disposition header.");
    }
    return head;
}

bool MultipartReader::readBody() {
    // Hands on everything that cannot start a delimiter, so partData sees the body in pieces sized
    // by the feeds, not by the parts.
    const auto at = buffer_.find(delimiter_);
    if (at == std::string::npos) {
        // Keep just enough to recognise a delimiter that straddles two reads.
        const std::size_t keep = delimiter_.size() - 1;
        if (buffer_.size() > keep) {
            const std::size_t ready = buffer_.size() - keep;
            handler_.partData(std::string_view(buffer_).substr(0, ready));
            buffer_.erase(0, ready);
        }
        return false;
    }
    if (at > 0) {
        handler_.partData(std::string_view(buffer_).substr(0, at));
    }
    // The delimiter with its leading CRLF is consumed before endPart, and the reader returns to
    // the line that decides whether another part follows.
    buffer_.erase(0, at + delimiter_.size());
    handler_.endPart();
    state_ = State::afterDelimiter;
    return true;
}

} // namespace pellix::server
