#pragma once

#include <filesystem>

namespace pellix::testing {

// A certificate authority made for one test, and a certificate it signed for 127.0.0.1
// (and localhost), written into `dir` by the openssl command.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& dir);

    std::filesystem::path caFile;
    // A directory in the layout SSL_CERT_DIR takes, holding only the authority.
    std::filesystem::path caDirectory;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

} // namespace pellix::testing
