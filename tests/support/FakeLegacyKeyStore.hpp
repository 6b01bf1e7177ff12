#pragma once

#include "PellixKit/store/LegacyKeyStore.hpp"

#include <optional>

namespace pellix::testing {

// A legacy key store holding at most one item in memory, counting what is asked of it.
class FakeLegacyKeyStore final : public LegacyKeyStore {
  public:
    explicit FakeLegacyKeyStore(std::optional<Bytes> item = std::nullopt) : item(std::move(item)) {}

    std::optional<Bytes> lookUp() override {
        ++lookUps;
        return item;
    }
    void remove() override {
        ++removals;
        item.reset();
    }

    std::optional<Bytes> item;
    int lookUps = 0;
    int removals = 0;
};

} // namespace pellix::testing
