/*
 * Points TMPDIR at a fresh directory for one test and expects that directory to be empty when
 * destroyed.
 */
#include "tests/support/BodyFileDir.hpp"

#include "tests/support/Files.hpp"

#include <gtest/gtest.h>

namespace pellix::testing {

// dir_ is declared before tmpdir_, so the directory exists before TMPDIR names it.
BodyFileDir::BodyFileDir() : tmpdir_("TMPDIR", dir_.path().string()) {}

BodyFileDir::~BodyFileDir() {
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{}) << "a body file was left behind";
}

} // namespace pellix::testing
