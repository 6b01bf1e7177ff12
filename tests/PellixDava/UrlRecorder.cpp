/*
 * Records each URL it is asked to open, encoded, in arrival order.
 */
#include "tests/PellixDava/UrlRecorder.hpp"

namespace pellix::testing {

void UrlRecorder::open(const QUrl& url) {
    opened.push_back(url.toEncoded().toStdString());
}

} // namespace pellix::testing
