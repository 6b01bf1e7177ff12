/*
 * Lays out and paints the toast card: the icon beside a column of the title row (warning sign,
 * then title) over the detail, on a rounded background. setToast fills the labels and resizes the
 * widget to fittingSize, whose height the layout computes at the fixed card width. cardRegion is
 * the outline paintEvent fills, for masking an opaque window. A palette change re-tints the
 * detail, and a left-button release inside the card runs the click callback.
 */
#include "PellixDava/ui/ToastWidget.hpp"

#include "PellixDava/ui/TextTones.hpp"
#include "PellixDava/ui/WarningSign.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pellix::app {

namespace {

// The font comes by value and gets a pixel size, so the text keeps that size whatever point size
// the system font has.
QFont fontOfPixels(QFont font, int pixels, QFont::Weight weight) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QPainterPath card(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

ToastWidget::ToastWidget(const QIcon& icon, QWidget* parent)
    : QWidget(parent), warning_(new QLabel(this)), title_(new QLabel(this)),
      detail_(new QLabel(this)) {
    auto* iconLabel = new QLabel(this);
    iconLabel->setFixedSize(iconSize, iconSize);
    // Asked at the widget's device pixel ratio, so on a display scaled by 2 the icon gives a
    // 72-pixel pixmap that the 36-pixel label shows sharp.
    iconLabel->setPixmap(icon.pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    iconLabel->setScaledContents(true);

    title_->setFont(fontOfPixels(font(), 13, QFont::DemiBold));
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    detail_->setFont(fontOfPixels(font(), 12, QFont::Normal));
    detail_->setWordWrap(true);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    warning_->setPixmap(WarningSign::pixmap(14, devicePixelRatioF()));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    titleRow->addWidget(warning_, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addLayout(titleRow);
    column->addWidget(detail_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(12);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    row->addLayout(column, 1);

    setFixedWidth(cardWidth);
    applyColours();
}

void ToastWidget::setToast(const Toast& toast) {
    warning_->setVisible(toast.failure);
    title_->setText(QString::fromStdString(toast.title));
    detail_->setText(QString::fromStdString(toast.detail));
    // Without a detail its label is hidden, so neither it nor the column's spacing adds height.
    detail_->setVisible(!toast.detail.empty());
    // Activating clears the nested layouts' remembered heights, which a new text leaves stale.
    layout()->activate();
    resize(fittingSize());
}

void ToastWidget::setTranslucent(bool translucent) {
    translucent_ = translucent;
    update();
}

QSize ToastWidget::fittingSize() const {
    // The height includes the margins and lets the wrapping labels say how tall they are at 340
    // pixels wide.
    return {cardWidth, layout()->totalHeightForWidth(cardWidth)};
}

QRegion ToastWidget::cardRegion() const {
    // A mask is only in or out, so the curve becomes an integer polygon with stepped corners.
    return QRegion(card(rect(), radius).toFillPolygon().toPolygon());
}

void ToastWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::Window);
    // Slightly see-through only where a compositor blends; an opaque window is masked to the card
    // instead.
    background.setAlphaF(translucent_ ? 0.94f : 1.0f);
    painter.fillPath(card(rect(), radius), background);
    // A hairline just inside the edge, so the card stands out on a background of its colour.
    painter.setPen(QPen(QColor(0, 0, 0, 20), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the one-pixel pen covers whole pixels just inside the edge, with
    // the radius reduced by the same amount to follow the outer curve.
    painter.drawPath(card(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

void ToastWidget::mouseReleaseEvent(QMouseEvent* event) {
    // On release and only while the pointer is still inside, so a press dragged off the card does
    // not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick_) {
        onClick_();
    }
}

void ToastWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
    QWidget::changeEvent(event);
}

void ToastWidget::applyColours() {
    // Only the detail is dimmed; the title keeps the palette's text colour.
    QPalette dimmed = detail_->palette();
    dimmed.setColor(QPalette::WindowText, TextTones::secondary(palette()));
    detail_->setPalette(dimmed);
}

} // namespace pellix::app
