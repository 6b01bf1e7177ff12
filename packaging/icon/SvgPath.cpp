#include "SvgPath.hpp"

#include <QColor>

namespace pellix::icon::SvgPath {

namespace {

QString number(double value) {
    // Three decimals are far below a pixel at any size the icon is drawn; trailing zeros go.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QStringLiteral("0") : text;
}

QString point(const QPainterPath::Element& element) {
    return number(element.x) + ' ' + number(element.y);
}

} // namespace

QString data(const QPainterPath& path) {
    QStringList commands;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isMoveTo()) {
            // Every subpath is filled, so each is closed before the next begins.
            if (!commands.isEmpty()) {
                commands << QStringLiteral("Z");
            }
            commands << 'M' + point(element);
        } else if (element.isLineTo()) {
            commands << 'L' + point(element);
        } else if (element.isCurveTo() && i + 2 < path.elementCount()) {
            // A cubic curve is its first control point followed by two data elements: the
            // second control point and the end point.
            commands << 'C' + point(element) + ' ' + point(path.elementAt(i + 1)) + ' ' +
                            point(path.elementAt(i + 2));
            i += 2;
        }
    }
    if (!commands.isEmpty()) {
        commands << QStringLiteral("Z");
    }
    return commands.join(' ');
}

QString document(double side, const QList<std::pair<QPainterPath, QColor>>& layers) {
    const QString size = number(side);
    QString text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                   size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + ' ' + size + "\">\n";
    for (const auto& [path, colour] : layers) {
        const QString rule = path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd";
        text += "  <path fill=\"" + colour.name(QColor::HexRgb) + "\" fill-rule=\"" + rule +
                "\" d=\"" + data(path) + "\"/>\n";
    }
    text += "</svg>\n";
    return text;
}

} // namespace pellix::icon::SvgPath
