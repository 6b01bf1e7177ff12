#include "PellixDava/qt/QtBrowser.hpp"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

// Stands in for the desktop's handlers of every scheme the test uses.
class Handler : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> opened;

  public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url.toEncoded().toStdString()); }
};

TEST(QtBrowser, OpensOnlyWebLinks) {
    Handler handler;
    const std::vector<QString> schemes{"http", "https", "file", "mailto", "ftp", "javascript"};
    for (const QString& scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &handler, "open");
    }
    QtBrowser browser;
    for (const char* text :
         {"https://pellix.example/app", "HTTP://pellix.example/x", "file:///etc/passwd",
          "mailto:a@b.example", "ftp://host/x", "javascript://host/%0Aalert(1)"}) {
        browser.open(*Url::parse(text));
    }
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    EXPECT_EQ(handler.opened,
              (std::vector<std::string>{"https://pellix.example/app", "http://pellix.example/x"}));
}

} // namespace
} // namespace pellix::app

#include "QtBrowserTest.moc"
