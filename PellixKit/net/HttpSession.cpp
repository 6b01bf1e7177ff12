/*
 * Supplies the process-wide HTTP session, and a fallback download that fetches the whole answer
 * through data() and then writes it to a file.
 */
#include "PellixKit/net/HttpSession.hpp"

#include "PellixKit/base/FileDescriptor.hpp"
#include "PellixKit/net/internal/CurlHttpSession.hpp"
#include "PellixKit/records/Limits.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pellix {

std::shared_ptr<HttpSession> HttpSession::shared() {
    // Made on first use, thread-safely, and kept for the life of the process.
    static const std::shared_ptr<HttpSession> session = std::make_shared<CurlHttpSession>();
    // Every caller gets a copy of the same pointer, so all of them share one CurlHttpSession.
    return session;
}

HttpResponse HttpSession::download(const HttpRequest& request, const std::filesystem::path& target,
                                   std::int64_t limit, const Progress& onProgress) {
    HttpResponse response = data(request);
    // The limit is checked only after the whole body is in memory. With a limit of 1000, a
    // 1500-byte answer throws here before the target is opened or touched.
    if (static_cast<std::int64_t>(response.body.size()) > limit) {
        throw AnswerTooLarge("the answer is larger than " + Limits::humanSize(limit));
    }
    const FileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) {
        throw std::system_error(errno, std::system_category(), target.string());
    }
    std::size_t written = 0;
    while (written < response.body.size()) {
        const ssize_t wrote =
            ::write(file.get(), response.body.data() + written, response.body.size() - written);
        // An interrupted write (EINTR) adds nothing to written, and the loop tries again. A short
        // write resumes where it stopped.
        if (wrote < 0 && errno != EINTR) {
            throw std::system_error(errno, std::system_category(), target.string());
        }
        written += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    if (onProgress) {
        onProgress(1.0);
    }
    response.body.clear();
    return response;
}

} // namespace pellix
