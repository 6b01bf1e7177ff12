#include "tests/support/TestCertificates.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pellix::testing {

TestCertificates::TestCertificates(const std::filesystem::path& dir)
    : caFile(dir / "ca.pem"), caDirectory(dir / "ca.d"), certFile(dir / "leaf.pem"),
      keyFile(dir / "leaf.key") {
    std::filesystem::create_directories(caDirectory);
    // set -e stops the script at the first failing step, and all output goes to openssl.log. The
    // last line copies the authority under its subject-hash name, the file name that OpenSSL's
    // directory lookup expects.
    const std::string script =
        "set -e\nexec >openssl.log 2>&1\n"
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 "
        "-subj '/CN=Pellix Test CA' -keyout ca.key -out ca.pem "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign\n"
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
        "-subj /CN=127.0.0.1 -keyout leaf.key -out leaf.csr\n"
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > leaf.ext\n"
        "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile leaf.ext -out leaf.pem\n"
        "cp ca.pem \"ca.d/$(openssl x509 -hash -noout -in ca.pem).0\"\n";
    std::ofstream(dir / "make-certificates.sh") << script;
    // The script uses relative names, so it runs from inside the directory.
    const std::string command = "cd '" + dir.string() + "' && sh make-certificates.sh";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("openssl could not make the test certificates; see " +
                                 (dir / "openssl.log").string());
    }
}

} // namespace pellix::testing
