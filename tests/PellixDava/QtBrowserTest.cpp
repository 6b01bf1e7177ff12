/*
 * Registers one recording handler for six URL schemes through QDesktopServices, asks QtBrowser to
 * open one URL of each, and checks what reached the handler. Only the http and https links should
 * arrive, in order, with "HTTP:" recorded in lower case.
 */
#include "PellixDava/qt/QtBrowser.hpp"
#include "tests/PellixDava/UrlRecorder.hpp"

#include <QDesktopServices>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

TEST(QtBrowser, OpensOnlyWebLinks) {
    pellix::testing::UrlRecorder handler;
    const std::vector<QString> schemes{"http", "https", "file", "mailto", "ftp", "javascript"};
    for (const QString& scheme : schemes) {
        // The handler's "open" slot receives each URL that QDesktopServices is asked to open for
        // that scheme.
        QDesktopServices::setUrlHandler(scheme, &handler, "open");
    }
    QtBrowser browser;
    for (const char* text :
         {"https://pellix.example/app", "HTTP://pellix.example/x", "file:///etc/passwd",
          "mailto:a@b.example", "ftp://host/x", "javascript://host/%0Aalert(1)"}) {
        // The dereference assumes every text parses as a Url.
        browser.open(*Url::parse(text));
    }
    // The handlers are removed before `handler`, which is local, goes out of scope.
    for (const QString& scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    EXPECT_EQ(handler.opened,
              (std::vector<std::string>{"https://pellix.example/app", "http://pellix.example/x"}));
}

} // namespace
} // namespace pellix::app
