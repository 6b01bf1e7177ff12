#include "PellixDava/qt/QtPasteboard.hpp"

#include "PellixKit/clipboard/CopiedFiles.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace pellix::app {

namespace {

constexpr const char* png = "image/png";
constexpr const char* tiff = "image/tiff";
constexpr const char* uriList = "text/uri-list";

std::optional<Bytes> encodedPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::vector<std::string> QtPasteboard::urls() {
    const QMimeData* mime = clipboard_.mimeData();
    if (mime == nullptr) {
        return {};
    }
    // Qt takes a URI list's comment lines for URLs too; the list is read as written.
    if (mime->hasFormat(QString::fromLatin1(uriList))) {
        return CopiedFiles::fromUriList(mime->data(QString::fromLatin1(uriList)).toStdString());
    }
    std::vector<std::string> urls;
    for (const QUrl& url : mime->urls()) {
        urls.push_back(url.toEncoded().toStdString());
    }
    return urls;
}

std::optional<Bytes> QtPasteboard::data(std::string_view mimeType) {
    const QMimeData* mime = clipboard_.mimeData();
    if (mime == nullptr) {
        return std::nullopt;
    }
    const QString format =
        QString::fromUtf8(mimeType.data(), static_cast<qsizetype>(mimeType.size()));
    if (mime->hasFormat(format)) {
        const QByteArray bytes = mime->data(format);
        if (bytes.isEmpty()) {
            return std::nullopt;
        }
        return Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // An image copied in another form (a Qt image, BMP, JPEG) is offered as PNG, unless the
    // clipboard also holds TIFF, which the library converts itself.
    if (mimeType == png && !mime->hasFormat(QString::fromLatin1(tiff)) && mime->hasImage()) {
        return encodedPng(qvariant_cast<QImage>(mime->imageData()));
    }
    return std::nullopt;
}

void QtPasteboard::clear() {
    clipboard_.clear();
}

void QtPasteboard::setString(std::string_view text) {
    clipboard_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace pellix::app
