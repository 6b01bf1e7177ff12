#include "PellixDava/ui/SettingsView.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include "PellixDava/ui/TextTones.hpp"
#include "PellixKit/base/UserDirs.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace pellix::app {

namespace {

// The path with the home folder written as ~, as people say it.
QString spoken(const std::filesystem::path& path) {
    const std::filesystem::path home = UserDirs::home();
    const auto relative = path.lexically_relative(home);
    if (!home.empty() && !relative.empty() && *relative.begin() != "..") {
        return QStringLiteral("~/") + QString::fromStdString(relative.string());
    }
    return QString::fromStdString(path.string());
}

QLabel* wrapping(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont caption = label->font();
    if (caption.pointSizeF() > 0) {
        caption.setPointSizeF(caption.pointSizeF() * 0.88);
    } else {
        caption.setPixelSize(qRound(caption.pixelSize() * 0.88));
    }
    label->setFont(caption);
    return label;
}

QGroupBox* section(QWidget* parent) {
    auto* box = new QGroupBox(parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    return box;
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

SettingsView::SettingsView(Model& model, const std::filesystem::path& keyFile, QWidget* parent)
    : QWidget(parent), model_(model), key_(new QLineEdit(this)), expiresIn_(new QLineEdit(this)) {
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(shown(Texts::keyPlaceholder));
    key_->setText(text(model.key()));
    expiresIn_->setPlaceholderText(shown(Texts::expiryPlaceholder));
    expiresIn_->setText(text(model.expiresIn()));

    // The two sections' labels share one width, so that their fields line up.
    auto* keyLabel = new QLabel(shown(Texts::apiKey), this);
    auto* expiryLabel = new QLabel(shown(Texts::expiresIn), this);
    const int labelWidth = std::max(keyLabel->sizeHint().width(), expiryLabel->sizeHint().width());
    keyLabel->setMinimumWidth(labelWidth);
    expiryLabel->setMinimumWidth(labelWidth);

    QGroupBox* keySection = section(this);
    auto* keyRow = new QFormLayout;
    keyRow->addRow(keyLabel, key_);
    keyState_ = wrapping({}, keySection);
    keyState_->setObjectName(QStringLiteral("keyState"));
    auto* savedIn = wrapping(shown(Texts::keySavedIn).arg(spoken(keyFile)), keySection);
    auto* getKey = new QPushButton(shown(Texts::getKey), keySection);
    auto* keyColumn = static_cast<QVBoxLayout*>(keySection->layout());
    keyColumn->addLayout(keyRow);
    keyColumn->addWidget(keyState_);
    keyColumn->addWidget(savedIn);
    keyColumn->addWidget(getKey, 0, Qt::AlignLeft);

    QGroupBox* expirySection = section(this);
    auto* expiryRow = new QFormLayout;
    expiryRow->addRow(expiryLabel, expiresIn_);
    auto* expiryCaption = wrapping(shown(Texts::expiryHint), expirySection);
    auto* expiryColumn = static_cast<QVBoxLayout*>(expirySection->layout());
    expiryColumn->addLayout(expiryRow);
    expiryColumn->addWidget(expiryCaption);
    captions_ = {savedIn, expiryCaption};

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    form->addWidget(keySection);
    form->addWidget(expirySection);

    // textEdited comes from the user's edits only, never from filling the fields.
    connect(key_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.setKey(typed.toStdString());
        model_.saveSettings();
    });
    connect(expiresIn_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        model_.setExpiresIn(typed.toStdString());
        model_.saveSettings();
    });
    connect(getKey, &QPushButton::clicked, this, [this] { model_.openAccount(); });
    model_.observe([view = QPointer<SettingsView>(this)] {
        if (view) {
            view->refresh();
        }
    });

    setFixedWidth(formWidth);
    refresh();
}

QSize SettingsView::fittingSize() const {
    return {formWidth, layout()->totalHeightForWidth(formWidth)};
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Not when the desktop shows it again by itself, say on returning to its workspace.
    if (!event->spontaneous()) {
        model_.verify();
    }
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        model_.saveSettings();
    }
}

void SettingsView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
    QWidget::changeEvent(event);
}

void SettingsView::refresh() {
    // The fields follow the model, which follows them while the user types: equal texts
    // are left alone, so the cursor stays where it is.
    if (key_->text() != text(model_.key())) {
        key_->setText(text(model_.key()));
    }
    if (expiresIn_->text() != text(model_.expiresIn())) {
        expiresIn_->setText(text(model_.expiresIn()));
    }

    const KeyState& state = model_.keyState();
    switch (state.kind) {
    case KeyState::Kind::good:
    case KeyState::Kind::bad:
        keyState_->setText(text(state.text));
        break;
    case KeyState::Kind::anonymous:
        keyState_->setText(shown(Texts::noKey));
        break;
    case KeyState::Kind::checking:
        keyState_->setText(shown(Texts::checking));
        break;
    }
    applyColours();
    // A longer key-state line wraps onto more lines: measure afresh (the layout caches what
    // it measured for the old text) and keep the window exactly as tall as the form.
    layout()->invalidate();
    setFixedHeight(fittingSize().height());
    QTimer::singleShot(0, this, &SettingsView::fitKeyStateLine);
}

void SettingsView::fitKeyStateLine() {
    // The form's measure can miss a line where the key-state line wraps inside its section;
    // once laid out, the line itself knows the height its width needs.
    if (!isVisible() || keyState_->width() <= 0) {
        return;
    }
    const int missing = keyState_->heightForWidth(keyState_->width()) - keyState_->height();
    if (missing > 0) {
        setFixedHeight(height() + missing);
    }
}

void SettingsView::applyColours() {
    const auto tint = [](QLabel* label, const QColor& colour) {
        QPalette tinted = label->palette();
        tinted.setColor(QPalette::WindowText, colour);
        label->setPalette(tinted);
    };
    for (QLabel* caption : captions_) {
        tint(caption, TextTones::secondary(palette()));
    }
    switch (model_.keyState().kind) {
    case KeyState::Kind::good:
        tint(keyState_, TextTones::good(palette()));
        break;
    case KeyState::Kind::bad:
        tint(keyState_, TextTones::bad(palette()));
        break;
    default:
        tint(keyState_, TextTones::secondary(palette()));
    }
}

} // namespace pellix::app
