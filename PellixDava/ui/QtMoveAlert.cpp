#include "PellixDava/ui/QtMoveAlert.hpp"

#include "PellixDava/ui/ToastIcon.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>

namespace pellix::app {

namespace {

// Which of the request's buttons a push button is; the box orders its buttons its own way.
constexpr const char* indexProperty = "pellixButtonIndex";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

std::unique_ptr<QMessageBox> QtMoveAlert::box(const Request& request) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QStringLiteral("Pellix Dava"));
    box->setText(text(request.message));
    box->setInformativeText(text(request.informative));
    if (request.style == Style::warning) {
        box->setIcon(QMessageBox::Warning);
    } else {
        box->setIconPixmap(ToastIcon::icon().pixmap(64, 64));
    }
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const bool first = i == 0;
        QPushButton* button = box->addButton(
            text(request.buttons[i]), first ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setProperty(indexProperty, static_cast<qulonglong>(i));
        if (first) {
            box->setDefaultButton(button);
        }
        if (i + 1 == request.buttons.size()) {
            box->setEscapeButton(button);
        }
    }
    if (request.checkBox) {
        box->setCheckBox(new QCheckBox(text(*request.checkBox))); // owned by the box
    }
    return box;
}

MoveAlert::Answer QtMoveAlert::run(const Request& request) {
    const auto alert = box(request);
    // Modal from the start: exec() cannot make a box modal that is already shown.
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
    alert->raise();
    alert->activateWindow();
    alert->exec();

    Answer answer;
    // Closing the box without a button counts as the last one, as Escape does.
    answer.button = request.buttons.empty() ? 0 : request.buttons.size() - 1;
    if (const QAbstractButton* clicked = alert->clickedButton()) {
        const QVariant index = clicked->property(indexProperty);
        if (index.isValid()) {
            answer.button = static_cast<std::size_t>(index.toULongLong());
        }
    }
    answer.checked = alert->checkBox() != nullptr && alert->checkBox()->isChecked();
    return answer;
}

} // namespace pellix::app
