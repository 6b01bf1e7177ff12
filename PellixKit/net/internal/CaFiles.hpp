#pragma once

#include <string>

namespace pellix {

// The certificate authorities the environment names, read the way the curl tool reads
// them: CURL_CA_BUNDLE, else SSL_CERT_FILE, for a bundle; SSL_CERT_DIR for a directory.
// Empty fields leave libcurl's own defaults (the system store).
struct CaFiles {
    std::string bundle;
    std::string bundleVariable;
    std::string directory;

    bool operator==(const CaFiles&) const = default;

    static CaFiles fromEnvironment();
    // Throws TransportError naming the variable and the path when what it names cannot be
    // read: falling back to another store would hide the mistake.
    void checkReadable() const;
};

} // namespace pellix
