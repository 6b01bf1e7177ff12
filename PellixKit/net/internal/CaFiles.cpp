/*
 * Reads the certificate-authority locations the environment names and checks that they can be
 * used, throwing TransportError that names the variable and path. fromEnvironment takes the first
 * non-empty of CURL_CA_BUNDLE and SSL_CERT_FILE as the bundle, and SSL_CERT_DIR as the directory.
 * checkReadable then tests whichever fields are set.
 */
#include "PellixKit/net/internal/CaFiles.hpp"

#include "PellixKit/base/FileDescriptor.hpp"
#include "PellixKit/net/HttpSession.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix {

namespace {

std::string variable(const char* name) {
    // An unset variable and one set to an empty string both give "", so either counts as not
    // naming anything.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

[[noreturn]] void unusable(const std::string& name, const std::string& path,
                           const std::string& why) {
    throw TransportError(name + " names " + path + ", which cannot be used: " + why + ".");
}

} // namespace

CaFiles CaFiles::fromEnvironment() {
    CaFiles files;
    // The first non-empty variable wins; when both are empty, bundle and bundleVariable stay
    // empty.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        files.bundle = variable(name);
        if (!files.bundle.empty()) {
            files.bundleVariable = name;
            break;
        }
    }
    files.directory = variable("SSL_CERT_DIR");
    return files;
}

void CaFiles::checkReadable() const {
    if (!bundle.empty()) {
        // Opening the file, rather than only stat, tests read permission; fstat on that descriptor
        // then checks the same file.
        const FileDescriptor file(::open(bundle.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0) {
            unusable(bundleVariable, bundle, std::strerror(errno));
        }
        struct stat info {};
        if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            unusable(bundleVariable, bundle, "it is not a file");
        }
    }
    if (!directory.empty()) {
        struct stat info {};
        if (::stat(directory.c_str(), &info) != 0) {
            unusable("SSL_CERT_DIR", directory, std::strerror(errno));
        }
        if (!S_ISDIR(info.st_mode)) {
            unusable("SSL_CERT_DIR", directory, "it is not a directory");
        }
        // R_OK lets the directory be listed and X_OK lets files inside it be reached.
        if (::access(directory.c_str(), R_OK | X_OK) != 0) {
            unusable("SSL_CERT_DIR", directory, std::strerror(errno));
        }
    }
}

} // namespace pellix
