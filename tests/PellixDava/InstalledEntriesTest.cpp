// What `cmake --install` puts into the desktop's folders, installed into a staging folder
// as a package build does.
#include "PellixDava/platform/desktop/FileManagerEntries.hpp"
#include "tests/PellixDava/EntriesCheck.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/TempDir.hpp"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

using pellix::testing::contentsOf;
using pellix::testing::TempDir;

TEST(InstalledEntries, NameTheInstalledProgramAndCarryNoMarkOfAHomesCopy) {
    TempDir staging;
    QProcess install;
    // DESTDIR makes cmake --install put every install path under the staging folder, so nothing
    // lands in the real system folders.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), QString::fromStdString(staging.path().string()));
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral(PELLIX_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(PELLIX_BUILD_TREE)});
    // Waits at most two minutes; a timeout or a nonzero exit stops the test, and a nonzero exit
    // also prints the installer's error output.
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const std::string program = PELLIX_INSTALL_BINDIR "/PellixDava";
    EXPECT_TRUE(QFileInfo(QString::fromStdString(staging.path().string() + program)).isExecutable())
        << "the entries start a program that was installed";
    // relative_path drops the leading root of the data folder so it can be appended under staging;
    // appending an absolute path with / would replace staging instead.
    const auto share =
        staging.path() / std::filesystem::path(PELLIX_INSTALL_DATADIR).relative_path();
    pellix::testing::expectEntriesStart(share, program);
    // Every regular file installed under the data folder must carry no marker that writtenFor
    // recognises.
    for (const auto& file : std::filesystem::recursive_directory_iterator(share)) {
        if (file.is_regular_file()) {
            EXPECT_EQ(FileManagerEntries::writtenFor(contentsOf(file.path())), std::nullopt)
                << file.path();
        }
    }
}

} // namespace
} // namespace pellix::app
