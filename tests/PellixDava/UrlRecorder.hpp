#pragma once

#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

namespace pellix::testing {

// Stands in for the desktop's handler of a URL scheme (QDesktopServices::setUrlHandler with
// the method "open"), keeping every URL it is given.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    std::vector<std::string> opened;

  public Q_SLOTS:
    void open(const QUrl& url);
};

} // namespace pellix::testing
