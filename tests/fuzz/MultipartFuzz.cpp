// The multipart writer, checked by reading its output back with a parser of its own: every
// part is recovered in order, its name cleaned, its bytes equal.
#include "PellixKit/net/MediaTypes.hpp"
#include "PellixKit/net/MultipartWriter.hpp"
#include "PellixKit/store/WholeFile.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The boundary handed to the writer and expected by the parser. Inputs that contain it anywhere
// are dropped at the entry point, so no name or data can hold it, and the parser's search for the
// next delimiter cannot stop inside a payload.
constexpr std::string_view boundary = "pellix-shot-3F2504E0-4F89-41D3-9A0C-0305E82C3301";

// Aborting is how the fuzzer records a finding. Being noreturn lets parse end its failing branches
// without a return value.
[[noreturn]] void fail() {
    std::abort();
}

// What the writer must make of a name, said another way than the writer says it: without
// line breaks, with "_" for quotes and backslashes.
std::string cleaned(std::string name) {
    // Line breaks are removed, not replaced, so "a\r\nb" becomes "ab". Quotes and backslashes keep
    // their place, so "a\"b" becomes "a_b".
    std::erase(name, '\r');
    std::erase(name, '\n');
    std::replace(name.begin(), name.end(), '"', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

// Payloads from the input: records of [name length][data length][name][data], lengths one byte.
std::vector<pellix::Payload> payloadsFrom(std::string_view input) {
    std::vector<pellix::Payload> payloads;
    // Each record uses up at least its two length bytes, so the loop always ends. A record cut
    // short keeps whatever name and data bytes remain, and a lone last byte is ignored.
    while (input.size() >= 2) {
        const std::size_t nameLength = static_cast<unsigned char>(input[0]);
        // The data length is the second byte times 37. A byte of 3 asks for 111 bytes, and 255
        // asks for 9435. Names reach at most 255 bytes.
        const std::size_t dataLength = static_cast<unsigned char>(input[1]) * 37u;
        input.remove_prefix(2);
        const std::string name(input.substr(0, std::min(nameLength, input.size())));
        input.remove_prefix(name.size());
        const std::string data(input.substr(0, std::min(dataLength, input.size())));
        input.remove_prefix(data.size());
        // Empty names and empty data are kept as payloads, so the writer also meets those cases.
        payloads.push_back({name, data});
    }
    return payloads;
}

// One part as read back. The filename is the text inside the quotes of the disposition line, the
// content type is the rest of the head after "Content-Type: ", and the data is the bytes up to the
// next delimiter.
struct Part {
    std::string filename;
    std::string contentType;
    std::string data;
};

// Reads the body strictly, part by part: delimiter, CRLF, exactly a disposition line and a
// Content-Type line, a blank line, then data ending at CRLF plus the delimiter. Any other shape
// aborts. The body must end with the delimiter followed by "--\r\n" and nothing after it.
std::vector<Part> parse(const std::string& body) {
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<Part> parts;
    std::size_t at = 0;
    for (;;) {
        if (body.compare(at, delimiter.size(), delimiter) != 0) {
            fail();
        }
        at += delimiter.size();
        // The closing "--\r\n" counts only at the very end of the body. If it appears earlier, the
        // CRLF check below fails and the run aborts.
        if (body.compare(at, 4, "--\r\n") == 0 && at + 4 == body.size()) {
            return parts;
        }
        if (body.compare(at, 2, "\r\n") != 0) {
            fail();
        }
        at += 2;
        const std::size_t headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) {
            fail();
        }
        const std::string head = body.substr(at, headEnd - at);
        const std::string disposition =
            "Content-Disposition: form-data; name=\"file\"; filename=\"";
        const std::size_t lineEnd = head.find("\r\n");
        // The filename is taken as everything up to the quote that ends the line, so a quote
        // inside a name is not rejected here. The later comparison with cleaned() catches it.
        if (head.compare(0, disposition.size(), disposition) != 0 || lineEnd == std::string::npos ||
            head[lineEnd - 1] != '"' || head.compare(lineEnd + 2, 14, "Content-Type: ") != 0) {
            fail();
        }
        Part part;
        // For a first line ending in filename="a.txt", this takes the five characters a.txt
        // between the opening quote and the closing quote.
        part.filename = head.substr(disposition.size(), lineEnd - 1 - disposition.size());
        // The offset lineEnd + 16 skips the CRLF (2) and "Content-Type: " (14). Any further header
        // line would land in contentType and then fail the comparison with MediaTypes.
        part.contentType = head.substr(lineEnd + 16);
        at = headEnd + 4;
        // Data may itself contain or end in CRLF. Only CRLF followed by the boundary, which the
        // input can never hold, ends it.
        const std::size_t end = body.find("\r\n" + delimiter, at);
        if (end == std::string::npos) {
            fail();
        }
        part.data = body.substr(at, end - at);
        parts.push_back(std::move(part));
        // Only the CRLF is skipped, so the top of the loop sees the delimiter again and checks it.
        at = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto payloads = payloadsFrom(input);
    // An input with no records gives nothing to write, so it is skipped like one that holds the
    // boundary.
    if (payloads.empty() || input.find(boundary) != std::string_view::npos) {
        return 0;
    }
    // The writer's output goes to a temporary file, which is read back whole. A failed read yields
    // an empty body, and parse aborts on that.
    const pellix::TempFile file = pellix::MultipartWriter(std::string(boundary)).write(payloads);
    const auto parts = parse(pellix::WholeFile::read(file.path()).value_or(""));
    if (parts.size() != payloads.size()) {
        fail();
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each part must pass four checks: its filename equals the separate cleaning of the raw
        // name, its data equals the payload's bytes, its content type is what MediaTypes gives for
        // the raw name, and its filename holds none of the characters the cleaning removes.
        if (parts[i].filename != cleaned(payloads[i].name) ||
            parts[i].data != payloads[i].data.bytes() ||
            parts[i].contentType != pellix::MediaTypes::forName(payloads[i].name) ||
            parts[i].filename.find_first_of("\r\n\"\\") != std::string::npos) {
            fail();
        }
    }
    return 0;
}
