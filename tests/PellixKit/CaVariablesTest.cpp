/*
 * Runs a loopback HTTPS server whose certificate only a test authority signs, and fetches from it
 * with CurlHttpSession under different settings of CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR.
 * The fixture makes the certificates in a temporary directory, binds the server to a free port and
 * serves on a background thread until teardown stops and joins it. A table says for each
 * combination whether the request succeeds or which piece of text the TransportError must contain.
 */
#include "PellixKit/net/internal/CurlHttpSession.hpp"

#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestCertificates.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <thread>

namespace pellix {
namespace {

using namespace std::chrono_literals;

// An HTTPS endpoint on loopback whose certificate only the test's own authority vouches for.
class CaVariablesTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so dir exists before certificates writes into
    // it, and the certificate files exist before the server loads them.
    CaVariablesTest()
        : certificates(dir.path()),
          server(certificates.certFile.c_str(), certificates.keyFile.c_str()) {
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("trusted", "text/plain");
        });
        // Binding here, before the listening thread starts, fixes port before any test can call
        // fetch.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~CaVariablesTest() override {
        // stop makes listen_after_bind return; joining first would wait on a thread that never
        // ends.
        server.stop();
        thread.join();
    }

    HttpResponse fetch() {
        // A new session per call, made after the row's variables are already in place.
        CurlHttpSession session{5s};
        HttpRequest request;
        request.method = "GET";
        request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
        return session.data(request);
    }

    testing::TempDir dir;
    testing::TestCertificates certificates;
    httplib::SSLServer server;
    int port = 0;
    std::thread thread;
};

TEST_F(CaVariablesTest, TrustsTheAuthoritiesTheEnvironmentNamesAndNeverFallsBack) {
    const std::string ca = certificates.caFile.string();
    const std::string missing = (dir / "missing.pem").string();
    const std::string folder = certificates.caDirectory.string();
    struct Row {
        const char* name;
        std::optional<std::string> curlBundle;
        std::optional<std::string> certFile;
        std::optional<std::string> certDir;
        // Empty when the request succeeds; else a piece of the error.
        std::string error;
    };
    // The first row fails because the system store cannot vouch for the test authority; every
    // other success row depends on one variable naming it.
    const Row rows[] = {
        {"none: the system store does not know the test authority", {}, {}, {}, "certificate"},
        {"CURL_CA_BUNDLE", ca, {}, {}, ""},
        {"SSL_CERT_FILE", {}, ca, {}, ""},
        {"SSL_CERT_DIR", {}, {}, folder, ""},
        {"an empty variable counts as unset", "", ca, {}, ""},
        {"CURL_CA_BUNDLE comes first and a missing one is an error",
         missing,
         ca,
         {},
         "CURL_CA_BUNDLE names " + missing + ", which cannot be used: No such file or directory."},
        {"SSL_CERT_FILE missing",
         {},
         missing,
         {},
         "SSL_CERT_FILE names " + missing + ", which cannot be used: No such file or directory."},
        {"a directory as the bundle",
         {},
         folder,
         {},
         "SSL_CERT_FILE names " + folder + ", which cannot be used: it is not a file."},
        {"a file as the directory",
         {},
         {},
         ca,
         "SSL_CERT_DIR names " + ca + ", which cannot be used: it is not a directory."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each variable is set or left unset for this row only and goes back when the iteration's
        // scope ends, so rows do not leak into each other.
        const testing::ScopedEnv curlBundle("CURL_CA_BUNDLE", row.curlBundle);
        const testing::ScopedEnv certFile("SSL_CERT_FILE", row.certFile);
        const testing::ScopedEnv certDir("SSL_CERT_DIR", row.certDir);
        if (row.error.empty()) {
            const HttpResponse response = fetch();
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, "trusted");
        } else {
            try {
                fetch();
                ADD_FAILURE() << "the request went through";
            } catch (const TransportError& error) {
                // Only a piece of the message is matched, so wording around it can change without
                // failing the row; what() is printed when it does not match.
                EXPECT_NE(std::string(error.what()).find(row.error), std::string::npos)
                    << error.what();
            }
        }
    }
}

} // namespace
} // namespace pellix
