/*
 * Runs pellix-server on a loopback port it picks itself and reads the address from the line that
 * starts "listening on ".
 */
#include "tests/PellixDava/ServedPellix.hpp"

namespace pellix::testing {

ServedPellix::ServedPellix(const std::filesystem::path& data)
    : process_(std::make_unique<ChildProcess>(
          QStringLiteral(PELLIX_SERVER_PROGRAM),
          QStringList{QStringLiteral("serve"), QStringLiteral("--listen"),
                      QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                      QString::fromStdString(data.string())})) {
    if (const auto listening = process_->line(QStringLiteral("listening on "))) {
        // The third space-separated word of "listening on URL" is the URL; without such a line
        // host_ stays empty.
        host_ = listening->section(QLatin1Char(' '), 2, 2);
    }
}

} // namespace pellix::testing
