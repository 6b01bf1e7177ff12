#pragma once

#include "PellixKit/base/Bytes.hpp"

#include <optional>

namespace pellix {

// Where older releases kept the API key. Settings moves a key found here into the key file.
class LegacyKeyStore {
  public:
    virtual ~LegacyKeyStore() = default;

    // The stored item's bytes, or nothing (missing, refused, any failure).
    virtual std::optional<Bytes> lookUp() = 0;
    // Remove the item; the outcome is not examined.
    virtual void remove() = 0;

    // Linux has no such store: this one always finds nothing.
    static LegacyKeyStore& none();
};

} // namespace pellix
