#include "PellixKit/store/LegacyKeyStore.hpp"

namespace pellix {

namespace {

// Older releases on Linux kept no key anywhere but the key file.
class NoLegacyKeyStore final : public LegacyKeyStore {
  public:
    std::optional<Bytes> lookUp() override { return std::nullopt; }
    void remove() override {}
};

} // namespace

LegacyKeyStore& LegacyKeyStore::none() {
    static NoLegacyKeyStore store;
    return store;
}

} // namespace pellix
