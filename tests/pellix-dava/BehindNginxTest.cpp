// pellix-dava through nginx terminating TLS in front of pellix-server, as a self-hosted
// instance runs, with an authority the test makes and gives the tool in its environment.
#include "PellixKit/net/internal/CurlHttpSession.hpp"
#include "tests/pellix-dava/ToolProcess.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestCertificates.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pellix::cli {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::ToolProcess;

// The test skips when nothing exists at this path.
const std::filesystem::path nginxProgram = "/usr/sbin/nginx";

// A loopback IPv4 address with port and address in network byte order. Port 0 asks the kernel to
// choose.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// nginx cannot be asked for port 0, so a port is picked here and handed over.
int freePort() {
    // Binding to port 0 lets the kernel pick a port, and getsockname reads the choice back. The
    // socket is then closed so nginx can bind the same port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// nginx says nothing when it is ready; its port answering is the sign.
bool answers(int port) {
    // Tries up to 250 times, 20 ms apart, which is about five seconds, before giving up. Each try
    // uses a fresh socket.
    for (int attempt = 0; attempt < 250; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(port);
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(BehindNginx, TheToolUploadsThroughTlsWithAPrivateAuthority) {
    const auto serverProgram = ToolProcess::built("pellix-server/pellix-server");
    if (!std::filesystem::exists(serverProgram) || !std::filesystem::exists(nginxProgram)) {
        GTEST_SKIP() << "needs pellix-server built and nginx installed (./dev setup)";
    }
    TempDir dir;
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "nginx");
    // nginx is given certFile and keyFile. The tool is given caFile or caDirectory, which is the
    // authority the tool must trust.
    const pellix::testing::TestCertificates certificates(dir / "nginx");
    const int port = freePort();
    // The public address is the nginx port over https, not the port of pellix-server.
    const std::string site = "https://127.0.0.1:" + std::to_string(port) + "/";

    // pellix-server listens on a port of its own choosing behind nginx. Its public URL is the TLS
    // site, and --trust-proxy names the loopback range nginx connects from.
    ToolProcess server(serverProgram,
                       {"serve", "--listen", "127.0.0.1:0", "--data", (dir / "data").string(),
                        "--public-url", site, "--trust-proxy", "127.0.0.1/32"},
                       {"PATH=/usr/bin:/bin"});
    const std::string upstream = server.listeningUrl();
    ASSERT_FALSE(upstream.empty()) << "pellix-server did not start";

    // The site block of docs/self-hosting.md, with paths of its own.
    const std::string prefix = (dir / "nginx").string();
    // daemon off and master_process off keep nginx as a single foreground process owned by
    // ToolProcess. The pid file, logs and temporary paths all sit under the prefix, so nothing
    // outside the test directory is written. With request buffering off, uploads are passed
    // through to the server as they arrive.
    std::ofstream(dir / "nginx" / "nginx.conf")
        << "daemon off;\nmaster_process off;\npid " << prefix << "/nginx.pid;\n"
        << "error_log " << prefix << "/error.log;\nevents {}\nhttp {\n"
        << "  access_log off;\n  client_body_temp_path " << prefix << "/body;\n"
        << "  proxy_temp_path " << prefix << "/proxy;\n"
        << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n"
        << "    ssl_certificate " << certificates.certFile.string() << ";\n"
        << "    ssl_certificate_key " << certificates.keyFile.string() << ";\n"
        << "    client_max_body_size 1100m;\n"
        << "    location / {\n      proxy_pass " << upstream << ";\n"
        << "      proxy_http_version 1.1;\n      proxy_request_buffering off;\n"
        << "      proxy_set_header Host $host;\n"
        << "      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
        << "      proxy_set_header X-Forwarded-Proto $scheme;\n    }\n  }\n}\n";
    ToolProcess nginx(nginxProgram,
                      {"-p", prefix, "-e", prefix + "/error.log", "-c", prefix + "/nginx.conf"},
                      {"PATH=/usr/bin:/bin"});
    // When the port never answers, nginx's error log is shown in the failure message.
    ASSERT_TRUE(answers(port)) << pellix::testing::contentsOf(dir / "nginx" / "error.log");

    const std::string bytes = "through the proxy\n";
    std::ofstream(dir / "a.txt", std::ios::binary) << bytes;
    // Every run gets its own config, state and temporary directories and a PELLIX_HOST of the TLS
    // site, plus the extra variables given. --no-copy keeps the clipboard out of it.
    const auto tool = [&](const std::vector<std::string>& more) {
        std::vector<std::string> environment{
            "PATH=/usr/bin:/bin", "XDG_CONFIG_HOME=" + (dir / "config").string(),
            "XDG_STATE_HOME=" + (dir / "state").string(), "TMPDIR=" + (dir / "tmp").string(),
            "PELLIX_HOST=" + site};
        environment.insert(environment.end(), more.begin(), more.end());
        return ToolProcess({"--no-copy", (dir / "a.txt").string()}, environment).finish();
    };

    // Without the authority the certificate is refused, and nothing is sent in the clear.
    const auto refused = tool({});
    EXPECT_TRUE(refused.exited(1));
    EXPECT_NE(refused.err.find("certificate"), std::string::npos) << refused.err;

    // An SSL_CERT_FILE that names a file that does not exist is reported with that path.
    const auto missing = tool({"SSL_CERT_FILE=" + (dir / "none.pem").string()});
    EXPECT_TRUE(missing.exited(1));
    EXPECT_NE(missing.err.find("SSL_CERT_FILE names " + (dir / "none.pem").string()),
              std::string::npos)
        << missing.err;

    // Each of the three variables alone must let the upload succeed.
    for (const std::string& variable : {"CURL_CA_BUNDLE=" + certificates.caFile.string(),
                                        "SSL_CERT_FILE=" + certificates.caFile.string(),
                                        "SSL_CERT_DIR=" + certificates.caDirectory.string()}) {
        SCOPED_TRACE(variable);
        const auto uploaded = tool({variable});
        ASSERT_TRUE(uploaded.exited(0)) << uploaded.err;
        // The first line of output is the link. It must start with the public site followed by
        // "f/", not with the upstream address.
        const std::string link = uploaded.out.substr(0, uploaded.out.find('\n'));
        EXPECT_EQ(link.rfind(site + "f/", 0), 0u) << link;

        // The link is fetched back through nginx with the authority set for this scope only, and
        // the body must equal the uploaded bytes.
        const pellix::testing::ScopedEnv ca("CURL_CA_BUNDLE", certificates.caFile.string());
        CurlHttpSession http;
        const auto fetched = http.data(HttpRequest{"GET", link, {}});
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, bytes);
    }
}

} // namespace
} // namespace pellix::cli
