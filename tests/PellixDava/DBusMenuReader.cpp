/*
 * Reads a tray icon's StatusNotifierItem and its com.canonical.dbusmenu menu over D-Bus, as a
 * panel would. It turns the menu into outline lines that a test can compare and click. The
 * constructor asks the item for its Menu object path. layout() announces the menu with
 * AboutToShow, fetches the whole tree with GetLayout, and walks it recursively, recording each
 * visible entry's outline line and its id. click() sends a clicked Event for a line taken from the
 * latest layout, so layout must come first. Every call blocks for up to five seconds while a local
 * event loop runs.
 */
#include "DBusMenuReader.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace pellix::testing {

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Over D-Bus "_" marks an access key and "__" stands for one underscore.
std::string label(const QString& text) {
    // A lone underscore is dropped and "__" gives one underscore: "_Quit" reads "Quit", and "a__b"
    // reads "a_b".
    QString shown;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == QLatin1Char('_')) {
            if (index + 1 < text.size() && text[index + 1] == QLatin1Char('_')) {
                shown += QLatin1Char('_');
                ++index;
            }
            continue;
        }
        shown += text[index];
    }
    return shown.toStdString();
}

// [["Control", "Q"]] as "Ctrl+Q", the way Qt writes a key sequence.
std::string shortcut(const QVariant& value) {
    // No shortcut property gives an empty string. Only the first chord is used, and key names
    // other than Control and Super pass through.
    if (!value.isValid()) {
        return {};
    }
    QList<QStringList> chords;
    value.value<QDBusArgument>() >> chords;
    QStringList keys = chords.value(0);
    for (QString& key : keys) {
        if (key == QLatin1String("Control")) {
            key = QStringLiteral("Ctrl");
        } else if (key == QLatin1String("Super")) {
            key = QStringLiteral("Meta");
        }
    }
    return keys.join(QLatin1Char('+')).toStdString();
}

// An a(iiay) of images: width, height, and ARGB32 pixels in network byte order.
std::vector<QImage> images(const QDBusArgument& argument) {
    std::vector<QImage> result;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        // When the byte count is not width*height*4, the image keeps its size but no pixels are
        // copied into it.
        QImage image(width, height, QImage::Format_ARGB32);
        if (pixels.size() == qsizetype(width) * height * 4) {
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto* p = reinterpret_cast<const uchar*>(pixels.constData()) +
                                    (qsizetype(y) * width + x) * 4;
                    // Each pixel is four bytes, alpha first, then red, green and blue; qRgba takes
                    // alpha last. In a 2x1 image the second pixel starts at byte 4.
                    image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
                }
            }
        }
        result.push_back(image);
    }
    argument.endArray();
    return result;
}

// Each item is a structure of id, property map and an array of children wrapped in variants; the
// outline depth is one less, so top entries sit at depth 0.
void describe(const QDBusArgument& item, int depth, MenuOutline& lines,
              std::map<std::string, int>& ids) {
    int id = 0;
    QVariantMap properties;
    item.beginStructure();
    item >> id >> properties;
    // A missing "visible" counts as visible; missing "enabled" counts as enabled, and only a
    // toggle-state of 1 counts as checked.
    const bool visible = properties.value(QStringLiteral("visible"), true).toBool();
    OutlineLine line;
    line.depth = depth - 1;
    line.separator = properties.value(QStringLiteral("type")) == QLatin1String("separator");
    line.submenu = properties.value(QStringLiteral("children-display")) == QLatin1String("submenu");
    line.title = label(properties.value(QStringLiteral("label")).toString());
    line.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    line.checkable = properties.value(QStringLiteral("toggle-type")) == QLatin1String("checkmark");
    line.checked = properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    line.shortcut = shortcut(properties.value(QStringLiteral("shortcut")));
    // The root (depth 0) holds the top entries and is no entry itself.
    if (depth > 0 && visible) {
        lines.push_back(outlineLine(line));
        // Ids are keyed by the outline text, so of two entries with the same line, the later id is
        // kept.
        ids[lines.back()] = id;
    }
    item.beginArray();
    while (!item.atEnd()) {
        QDBusVariant child;
        item >> child;
        // Children of a hidden entry are still read from the argument so that it stays in step,
        // but they are not described.
        if (visible) {
            describe(child.variant().value<QDBusArgument>(), depth + 1, lines, ids);
        }
    }
    item.endArray();
    item.endStructure();
}

} // namespace

DBusMenuReader::DBusMenuReader(QDBusConnection connection, QString itemService)
    : connection_(std::move(connection)), service_(std::move(itemService)) {
    // If the Get call fails, the empty QVariant yields an empty menu path.
    menuPath_ = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

QVariant DBusMenuReader::itemProperty(const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service_, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = connection_.call(get, QDBus::BlockWithGui, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get replies with the value wrapped in a variant, which is unwrapped here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString DBusMenuReader::toolTipTitle() const {
    // (icon name, icon images, title, description)
    const auto toolTip = itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>();
    QString iconName;
    QString title;
    toolTip.beginStructure();
    toolTip >> iconName;
    // The icon images are read only to step past them to the title.
    images(toolTip);
    toolTip >> title;
    toolTip.endStructure();
    return title;
}

std::vector<QImage> DBusMenuReader::icons() const {
    return images(itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
}

MenuOutline DBusMenuReader::layout() {
    // Panels announce the menu's opening first, then read it.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(service_, menuPath_, menuInterface,
                                                              QStringLiteral("AboutToShow"));
    // Id 0 is the root menu.
    aboutToShow << 0;
    connection_.call(aboutToShow, QDBus::BlockWithGui, 5000);

    QDBusMessage get = QDBusMessage::createMethodCall(service_, menuPath_, menuInterface,
                                                      QStringLiteral("GetLayout"));
    // Starting at the root, depth -1 asks for every level, and an empty name list asks for all
    // properties.
    get << 0 << -1 << QStringList();
    const QDBusMessage reply = connection_.call(get, QDBus::BlockWithGui, 5000);
    // The reply is the layout revision followed by the layout, so the tree is the second argument.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        // A failure becomes a single outline line carrying the error, so comparing outlines shows
        // it.
        return {"(no layout: " + reply.errorMessage().toStdString() + ")"};
    }
    MenuOutline lines;
    // Ids are cleared so that click only finds lines from this layout.
    ids_.clear();
    describe(reply.arguments()[1].value<QDBusArgument>(), 0, lines, ids_);
    return lines;
}

bool DBusMenuReader::click(const std::string& line) const {
    const auto found = ids_.find(line);
    if (found == ids_.end()) {
        return false;
    }
    QDBusMessage event =
        QDBusMessage::createMethodCall(service_, menuPath_, menuInterface, QStringLiteral("Event"));
    // Event takes the id, the event name, variant data and a timestamp, here 0.
    event << found->second << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << 0u;
    // True means only that a reply came, not that the application acted on the click.
    return connection_.call(event, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace pellix::testing
