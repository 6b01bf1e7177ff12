/*
 * Tests QtPasteboard reading and writing QGuiApplication's clipboard, which each test fills
 * directly with QMimeData. Copied files come back from urls() as percent-encoded URL strings,
 * including a raw text/uri-list with its comment lines removed. data(type) gives stored bytes
 * unchanged. An image that Qt holds only as image data is offered as PNG, unless the clipboard
 * also holds TIFF. setString and clear write the text.
 */
#include "PellixDava/qt/QtPasteboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace pellix::app {
namespace {

// The offscreen platform keeps the clipboard in the process, so what a test puts there is
// what the adapter reads back.
class QtPasteboardTest : public ::testing::Test {
  protected:
    // Emptying the clipboard after each test means the next test starts with nothing on it.
    void TearDown() override { clipboard().clear(); }

    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

    // release() hands the mime data to QClipboard, which takes ownership of it.
    static void put(std::unique_ptr<QMimeData> mime) { clipboard().setMimeData(mime.release()); }

    // A 3×2 image with one half-transparent pixel, so a PNG round trip must also keep the alpha
    // channel.
    static QImage sample() {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 10));
        image.setPixelColor(2, 1, QColor(0, 0, 255, 128));
        return image;
    }

    // Encodes into an in-memory buffer; the bytes are what a program copying that format would
    // offer.
    static QByteArray encoded(const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    QtPasteboard pasteboard{clipboard()};
};

TEST_F(QtPasteboardTest, CopiedFilesAreTheUrlsInOrderAsEncodedText) {
    auto mime = std::make_unique<QMimeData>();
    // A space and non-ASCII letters check the encoding: UTF-8 bytes, percent-escaped, with the
    // order kept.
    mime->setUrls({QUrl::fromLocalFile("/tmp/b c.txt"), QUrl::fromLocalFile("/tmp/a.png"),
                   QUrl::fromLocalFile(QString::fromUtf8("/tmp/\xc3\xa9t\xc3\xa9.jpg"))});
    put(std::move(mime));
    EXPECT_EQ(pasteboard.urls(),
              (std::vector<std::string>{"file:///tmp/b%20c.txt", "file:///tmp/a.png",
                                        "file:///tmp/%C3%A9t%C3%A9.jpg"}));
    // File URLs on the clipboard give no image data.
    EXPECT_EQ(pasteboard.data("image/png"), std::nullopt);
}

// As other programs offer them: only the list's bytes, comment lines among them.
TEST_F(QtPasteboardTest, AUriListFromAnotherProgramGivesItsUrisWithoutComments) {
    auto mime = std::make_unique<QMimeData>();
    // Lines end in CRLF, and the lines starting with "#", including a lone "#", must all be left
    // out.
    mime->setData("text/uri-list",
                  "# copied\r\nfile:///tmp/b%20c.txt\r\n#\r\nfile:///tmp/a.png\r\n");
    put(std::move(mime));
    EXPECT_EQ(pasteboard.urls(),
              (std::vector<std::string>{"file:///tmp/b%20c.txt", "file:///tmp/a.png"}));
}

TEST_F(QtPasteboardTest, ImageBytesAreReadAsTheyWereCopied) {
    const QByteArray png = encoded(sample(), "PNG");
    auto mime = std::make_unique<QMimeData>();
    mime->setData("image/png", png);
    mime->setData("image/tiff", "TIFF bytes");
    put(std::move(mime));
    // The bytes come back exactly as stored, not decoded and re-encoded.
    EXPECT_EQ(pasteboard.data("image/png"), png.toStdString());
    EXPECT_EQ(pasteboard.data("image/tiff"), "TIFF bytes");
    EXPECT_TRUE(pasteboard.urls().empty());
}

TEST_F(QtPasteboardTest, AnImageOnlyQtKnowsIsOfferedAsPng) {
    auto mime = std::make_unique<QMimeData>();
    // setImageData offers Qt's own image type only, with no image/png bytes.
    mime->setImageData(sample());
    put(std::move(mime));
    const auto png = pasteboard.data("image/png");
    ASSERT_TRUE(png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(QByteArray::fromStdString(*png), "PNG"));
    // The decoded image is converted to ARGB32 because the decoder may choose another format; the
    // pixels must match.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), sample());
    // Only PNG is made from a Qt image; TIFF is not.
    EXPECT_EQ(pasteboard.data("image/tiff"), std::nullopt);
}

TEST_F(QtPasteboardTest, TiffBesideAQtImageIsLeftToTheLibrary) {
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(sample());
    mime->setData("image/tiff", "TIFF bytes");
    put(std::move(mime));
    // When TIFF bytes are offered, no PNG is made from the Qt image.
    EXPECT_EQ(pasteboard.data("image/png"), std::nullopt);
    EXPECT_EQ(pasteboard.data("image/tiff"), "TIFF bytes");
}

TEST_F(QtPasteboardTest, TextGoesOnAndClearEmptiesIt) {
    // A two-line string with UTF-8 bytes, which must reach the clipboard unchanged.
    pasteboard.setString("https://pellix.example/a\nhttps://pellix.example/\xc3\xa9");
    EXPECT_EQ(clipboard().text().toStdString(),
              "https://pellix.example/a\nhttps://pellix.example/\xc3\xa9");
    pasteboard.clear();
    EXPECT_TRUE(clipboard().text().isEmpty());
    // After clear() neither URLs nor text are offered.
    EXPECT_TRUE(pasteboard.urls().empty());
    EXPECT_EQ(pasteboard.data("text/plain"), std::nullopt);
}

} // namespace
} // namespace pellix::app
