#include "PellixKit/net/internal/CurlHttpSession.hpp"

#include "PellixKit/base/FileDescriptor.hpp"
#include "PellixKit/net/internal/CaFiles.hpp"
#include "PellixKit/net/internal/CurlHandles.hpp"
#include "PellixKit/records/Limits.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellix {

namespace {

// Idle handles kept for their open connections; more than this many at once is rare.
constexpr std::size_t keptHandles = 4;

// libcurl's global state is set up once per process and never torn down: other threads
// may still be using it while static objects are destroyed. TLS writes through OpenSSL can
// raise SIGPIPE on a closed connection, which would end the process, so it is ignored
// unless the program installed a handler of its own.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw TransportError("The HTTP library could not be initialised.");
        }
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGPIPE, SIG_IGN);
        }
    });
}

void check(CURLcode code) {
    if (code != CURLE_OK) {
        throw TransportError(curl_easy_strerror(code));
    }
}

// Everything one transfer's callbacks share. A callback never lets an exception cross
// libcurl: it keeps it here and tells libcurl to stop.
struct Transfer {
    Bytes body;
    std::size_t limit = answerLimit;
    bool tooLarge = false;
    int file = -1;
    // Where a download's body goes instead of `body`, with what was written so far.
    int target = -1;
    const std::filesystem::path* targetPath = nullptr;
    std::size_t received = 0;
    const Progress* progress = nullptr;
    curl_off_t lastSent = 0;
    // The inactivity limit, measured from the last moment a byte went either way.
    std::chrono::steady_clock::duration inactivity{};
    std::chrono::steady_clock::time_point lastMoved = std::chrono::steady_clock::now();
    curl_off_t seenReceived = 0;
    curl_off_t seenSent = 0;
    bool stalled = false;
    std::exception_ptr failure;
};

// Writes all of a piece of a download to its file; false after keeping the failure.
bool writeOut(Transfer& transfer, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t wrote = ::write(transfer.target, data, length);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            transfer.failure = std::make_exception_ptr(
                std::system_error(errno, std::system_category(), transfer.targetPath->string()));
            return false;
        }
        data += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
    return true;
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t held = transfer->target >= 0 ? transfer->received : transfer->body.size();
    if (size * count > transfer->limit - held) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->target >= 0) {
        if (!writeOut(*transfer, data, size * count)) {
            return 0;
        }
        transfer->received += size * count;
        return size * count;
    }
    try {
        transfer->body.append(data, size * count);
        return size * count;
    } catch (...) {
        transfer->failure = std::current_exception();
        return 0;
    }
}

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    for (;;) {
        const ssize_t got = ::read(transfer->file, buffer, size * count);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            transfer->failure = std::make_exception_ptr(
                std::system_error(errno, std::system_category(), "reading the request body"));
            return CURL_READFUNC_ABORT;
        }
    }
}

int seekBody(void* user, curl_off_t offset, int origin) {
    const auto* transfer = static_cast<Transfer*>(user);
    return ::lseek(transfer->file, static_cast<off_t>(offset), origin) < 0 ? CURL_SEEKFUNC_FAIL
                                                                           : CURL_SEEKFUNC_OK;
}

// libcurl calls this at least once a second, also when nothing moved. Its own low-speed
// check averages over several seconds, so a stall would be noticed seconds late; here the
// limit counts from the last byte that moved. The caller hears only of bytes sent.
int watchTransfer(void* user, curl_off_t expectedIn, curl_off_t received, curl_off_t expectedOut,
                  curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != transfer->seenReceived || sent != transfer->seenSent) {
        transfer->seenReceived = received;
        transfer->seenSent = sent;
        transfer->lastMoved = now;
    } else if (now - transfer->lastMoved >= transfer->inactivity) {
        transfer->stalled = true;
        return 1;
    }
    // An upload reports what went out; a download what came in.
    const bool downloading = transfer->target >= 0;
    const curl_off_t moved = downloading ? received : sent;
    const curl_off_t expected = downloading ? expectedIn : expectedOut;
    if (transfer->progress == nullptr || !*transfer->progress || expected < 1 ||
        moved == transfer->lastSent) {
        return 0;
    }
    transfer->lastSent = moved;
    try {
        (*transfer->progress)(static_cast<double>(moved) /
                              static_cast<double>(static_cast<std::uint64_t>(expected)));
        return 0;
    } catch (...) {
        transfer->failure = std::current_exception();
        return 1;
    }
}

// curl drops a header given as "Name:" and sends "Name;" as the header with no value.
HeaderList headerList(const HttpRequest& request) {
    HeaderList list;
    const auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        static_cast<void>(list.release());
        list.reset(grown);
    };
    for (const auto& [name, value] : request.headers) {
        // A line break would end the header early and let the rest pose as headers of its own.
        if (name.empty() || name.find_first_of(":\r\n", 0) != std::string::npos ||
            value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw TransportError("The request header \"" + name +
                                 "\" holds a character HTTP cannot carry.");
        }
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // Some services never answer "100 Continue"; waiting for it only stalls the upload.
    append("Expect:");
    return list;
}

} // namespace

struct CurlHttpSession::Impl {
    std::chrono::seconds inactivity;
    std::size_t limit = answerLimit;
    CaFiles ca;
    std::mutex mutex;
    std::vector<EasyHandle> idle;

    EasyHandle acquire() {
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                EasyHandle handle = std::move(idle.back());
                idle.pop_back();
                curl_easy_reset(handle.get());
                return handle;
            }
        }
        EasyHandle handle(curl_easy_init());
        if (!handle) {
            throw TransportError("The HTTP library could not start a request.");
        }
        return handle;
    }

    void giveBack(EasyHandle handle) {
        const std::lock_guard lock(mutex);
        if (idle.size() < keptHandles) {
            idle.push_back(std::move(handle));
        }
    }

    HttpResponse perform(const HttpRequest& request, int bodyFile, const Progress* progress,
                         Transfer transfer = {});
};

HttpResponse CurlHttpSession::Impl::perform(const HttpRequest& request, int bodyFile,
                                            const Progress* progress, Transfer transfer) {
    ca.checkReadable();
    const HeaderList headers = headerList(request);
    EasyHandle handle = acquire();
    CURL* curl = handle.get();
    transfer.file = bodyFile;
    transfer.progress = progress;
    transfer.inactivity = inactivity;
    if (transfer.target < 0) {
        transfer.limit = limit;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const long seconds = static_cast<long>(inactivity.count());

    check(curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()));
    check(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    check(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
    check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!ca.bundle.empty()) {
        check(curl_easy_setopt(curl, CURLOPT_CAINFO, ca.bundle.c_str()));
    }
    if (!ca.directory.empty()) {
        check(curl_easy_setopt(curl, CURLOPT_CAPATH, ca.directory.c_str()));
    }
    check(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    // An inactivity limit (watchTransfer), never one on the whole transfer: large uploads on
    // slow lines take as long as they take while bytes keep moving.
    check(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds));
    check(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText));
    check(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()));
    check(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive));
    check(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer));

    if (bodyFile >= 0) {
        struct stat info {};
        if (::fstat(bodyFile, &info) != 0) {
            throw std::system_error(errno, std::system_category(), "reading the request body");
        }
        check(curl_easy_setopt(curl, CURLOPT_POST, 1L));
        check(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(info.st_size)));
        check(curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody));
        check(curl_easy_setopt(curl, CURLOPT_READDATA, &transfer));
        check(curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody));
        check(curl_easy_setopt(curl, CURLOPT_SEEKDATA, &transfer));
        if (request.method != "POST") {
            check(curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
        }
    } else if (request.method == "HEAD") {
        check(curl_easy_setopt(curl, CURLOPT_NOBODY, 1L));
    } else if (request.method != "GET") {
        check(curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    }
    check(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchTransfer));
    check(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer));
    check(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The handle must not keep pointers into this frame once it goes back to the pool.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    giveBack(std::move(handle));

    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    if (transfer.tooLarge) {
        throw AnswerTooLarge("the answer is larger than " +
                             Limits::humanSize(static_cast<std::int64_t>(transfer.limit)));
    }
    if (transfer.stalled) {
        const auto limit = inactivity.count();
        throw TransportError("Nothing was sent or received for " + std::to_string(limit) +
                             (limit == 1 ? " second." : " seconds."));
    }
    // A service may refuse an upload (413, 401, 429) as soon as it has seen the headers and
    // close the connection; the send then fails, but the answer it gave is what counts.
    const bool answeredBeforeFailing =
        (result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR) && status >= 200;
    if (result != CURLE_OK && !answeredBeforeFailing) {
        throw TransportError(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
    }
    return HttpResponse{status, std::move(transfer.body)};
}

CurlHttpSession::CurlHttpSession(std::chrono::seconds inactivity, std::size_t limit)
    : impl_(std::make_unique<Impl>()) {
    initialiseOnce();
    impl_->inactivity = inactivity;
    impl_->limit = limit;
    impl_->ca = CaFiles::fromEnvironment();
}

CurlHttpSession::~CurlHttpSession() = default;

HttpResponse CurlHttpSession::upload(const HttpRequest& request,
                                     const std::filesystem::path& bodyFile,
                                     const Progress& onProgress) {
    const FileDescriptor file(::open(bodyFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throw std::system_error(errno, std::system_category(), bodyFile.string());
    }
    return impl_->perform(request, file.get(), &onProgress);
}

HttpResponse CurlHttpSession::data(const HttpRequest& request) {
    return impl_->perform(request, -1, nullptr);
}

HttpResponse CurlHttpSession::download(const HttpRequest& request,
                                       const std::filesystem::path& target, std::int64_t limit,
                                       const Progress& onProgress) {
    const FileDescriptor file(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        throw std::system_error(errno, std::system_category(), target.string());
    }
    Transfer transfer;
    transfer.target = file.get();
    transfer.targetPath = &target;
    transfer.limit = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    return impl_->perform(request, -1, &onProgress, std::move(transfer));
}

} // namespace pellix
