#include "PellixDava/qt/QtPasteboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace pellix::app {

namespace {

constexpr const char* png = "image/png";
constexpr const char* tiff = "image/tiff";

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
    std::vector<std::string> urls;
    if (const QMimeData* mime = clipboard_.mimeData(); mime != nullptr) {
        for (const QUrl& url : mime->urls()) {
            urls.push_back(url.toEncoded().toStdString());
        }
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
