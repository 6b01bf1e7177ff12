#pragma once

#include "tests/support/ScopedEnv.hpp"
#include "tests/support/TempDir.hpp"

#include <filesystem>

namespace pellix::testing {

// A fresh TMPDIR for the request bodies of one test, which fails the test when a body file
// is still in it at the end: the library removes each body whatever the outcome.
class BodyFileDir {
  public:
    BodyFileDir();
    ~BodyFileDir();
    BodyFileDir(const BodyFileDir&) = delete;
    BodyFileDir& operator=(const BodyFileDir&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return dir_ / name; }

  private:
    TempDir dir_;
    ScopedEnv tmpdir_;
};

} // namespace pellix::testing
