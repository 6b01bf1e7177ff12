/*
 * Shows the updater's states in one window: each show* method first calls present(), which sets
 * the heading and detail and hides every optional part, then reveals just the parts and buttons of
 * its own state and resizes the window to fit. Button clicks go to the attached UpdateActions, or
 * only hide the window when none is attached. buttons() and press() let tests read and click the
 * visible buttons by title.
 */
#include "PellixDava/ui/UpdateWindow.hpp"

#include "PellixDava/model/AppVersion.hpp"
#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellix::app {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // A title and a close button: no minimising, no maximising.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(shown(Texts::updateWindowTitle));
    setMinimumWidth(480);

    QFont bold = heading_.font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading_.setFont(bold);
    heading_.setWordWrap(true);
    detail_.setWordWrap(true);
    notes_.setOpenExternalLinks(true);
    notes_.setMinimumHeight(180);
    progress_.setRange(0, 100);

    install_.setDefault(true);
    connect(&install_, &QPushButton::clicked, this, [this] {
        if (actions_ == nullptr) {
            return close();
        }
        // The install button carries one of two titles, set in showUpdate(); the title decides
        // whether it installs or opens the download page.
        if (install_.text() == shown(Texts::openDownloadPage)) {
            actions_->openDownloadPage();
        } else {
            actions_->installUpdate();
        }
    });
    connect(&skip_, &QPushButton::clicked, this,
            [this] { actions_ != nullptr ? actions_->skipThisVersion() : close(); });
    connect(&later_, &QPushButton::clicked, this,
            [this] { actions_ != nullptr ? actions_->remindMeLater() : close(); });
    connect(&close_, &QPushButton::clicked, this, [this] { close(); });
    skip_.setText(shown(Texts::skipThisVersion));
    later_.setText(shown(Texts::remindMeLater));
    close_.setText(shown(Texts::close));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(&skip_);
    buttons->addStretch();
    buttons->addWidget(&later_);
    buttons->addWidget(&install_);
    buttons->addWidget(&close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&heading_);
    layout->addWidget(&detail_);
    layout->addWidget(&notes_, 1);
    layout->addWidget(&progress_);
    layout->addLayout(buttons);
    // The window starts with every optional part and button hidden until a show* call picks a
    // state.
    present({}, {});
}

// Every show* method calls this first, so nothing from the previous state stays visible.
void UpdateWindow::present(const QString& heading, const QString& detail) {
    heading_.setText(heading);
    detail_.setText(detail);
    detail_.setVisible(!detail.isEmpty());
    notes_.hide();
    progress_.hide();
    install_.hide();
    skip_.hide();
    later_.hide();
    close_.hide();
}

void UpdateWindow::showChecking() {
    present(shown(Texts::checkingForUpdates), {});
    // Busy without a measure.
    progress_.setRange(0, 0);
    progress_.show();
    close_.show();
    adjustSize();
}

void UpdateWindow::showUpToDate(const std::string& running) {
    present(shown(Texts::upToDate), text(running));
    close_.show();
    close_.setDefault(true);
    adjustSize();
}

void UpdateWindow::showUpdate(const UpdateOffer& offer) {
    // "Version 1.1 (30)" reads "version 1.1 (30)" inside the sentence.
    std::string running = offer.running;
    // rfind with position 0 tests only for the prefix, so "Version 1.1 (30)" becomes "version 1.1
    // (30)" while other texts stay as they are.
    if (running.rfind("Version ", 0) == 0) {
        running[0] = 'v';
    }
    // With feed version 1.2 and build 31 this reads like "<text for 1.2, 31> is available; this
    // copy is version 1.1 (30)."
    const std::string detail = AppVersion::textFor(offer.feed.version, offer.feed.build) +
                               " is available; this copy is " + running + ".";
    present(shown(Texts::updateAvailable), text(detail));
    notes_.setPlainText(text(offer.feed.notes));
    // Without release notes the notes box stays hidden.
    notes_.setVisible(!offer.feed.notes.empty());
    install_.setText(shown(offer.installs ? Texts::installUpdate : Texts::openDownloadPage));
    install_.show();
    skip_.show();
    later_.show();
    install_.setDefault(true);
    adjustSize();
}

void UpdateWindow::showProgress(double fraction) {
    // The layout is redone only when entering the installing state; later calls in that state only
    // move the bar.
    if (heading_.text() != shown(Texts::installingUpdate) || !progress_.isVisible()) {
        present(shown(Texts::installingUpdate), {});
        progress_.setRange(0, 100);
        progress_.show();
        adjustSize();
    }
    // The value is truncated: 0.5 gives 50 and 0.999 gives 99.
    progress_.setValue(static_cast<int>(fraction * 100));
}

void UpdateWindow::showFailure(const std::string& heading, const std::string& reason) {
    present(text(heading), text(reason));
    close_.show();
    close_.setDefault(true);
    adjustSize();
}

void UpdateWindow::showNote(const std::string& note) {
    present(text(note), {});
    close_.show();
    close_.setDefault(true);
    adjustSize();
}

// Closing only hides the window; the object stays and can be shown again in a new state.
void UpdateWindow::close() {
    hide();
}

bool UpdateWindow::isShown() const {
    return isVisible();
}

void UpdateWindow::activate() {
    show();
    raise();
    activateWindow();
}

QStringList UpdateWindow::buttons() const {
    QStringList titles;
    // Listed in the row's left-to-right order; isHidden() reflects only explicit hiding, so this
    // works while the window itself is not on screen.
    for (const QPushButton* button : {&skip_, &later_, &install_, &close_}) {
        if (!button->isHidden()) {
            titles << button->text();
        }
    }
    return titles;
}

bool UpdateWindow::press(const QString& title) {
    for (QPushButton* button : {&skip_, &later_, &install_, &close_}) {
        // Only a button that is currently shown can be pressed, so a title from another state
        // returns false.
        if (!button->isHidden() && button->text() == title) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace pellix::app
