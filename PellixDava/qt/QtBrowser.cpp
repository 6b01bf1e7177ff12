/*
 * Parses the URL's encoded text with Qt and hands it to the desktop only when it is valid and its
 * scheme, compared in lower case, is http or https.
 */
#include "PellixDava/qt/QtBrowser.hpp"

#include <QDesktopServices>
#include <QUrl>

namespace pellix::app {

void QtBrowser::open(const Url& url) {
    const QUrl link = QUrl::fromEncoded(QByteArray::fromStdString(url.text()));
    const QString scheme = link.scheme().toLower();
    if (link.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        QDesktopServices::openUrl(link);
    }
}

} // namespace pellix::app
