/*
 * Turns the model's state into a list of menu entries and writes that same list into two menus
 * through MenuSync, one escaping titles for a widget and one for D-Bus. Changes reported by the
 * model or the updater go through a CoalescedJob, so a burst of them causes one rebuild. Opening
 * either menu rebuilds it at once. Every rebuild builds all entries afresh from the model, the
 * updater and the clock.
 */
#include "PellixDava/ui/MenuContent.hpp"

#include "PellixDava/model/Texts.hpp"
#include "PellixDava/qt/ShownText.hpp"

#include "PellixDava/model/AppVersion.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace pellix::app {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MenuContent::MenuContent(Model& model, Updater& updater, const Clock& clock,
                         std::function<void()> showSettings, QObject* parent)
    : QObject(parent), model_(model), updater_(updater), clock_(clock),
      showSettings_(std::move(showSettings)), sync_(menu_, MenuSync::Titles::shown),
      exportedSync_(exported_, MenuSync::Titles::exported), rebuildLater_([this] { rebuild(); }) {
    // The observers hold a QPointer to the job rather than this, so a notice that arrives after
    // MenuContent is gone does nothing.
    model_.observe([later = QPointer<CoalescedJob>(&rebuildLater_)] {
        if (later) {
            later->request();
        }
    });
    // The updater's entry greys while a check or an install runs.
    updater_.observe([later = QPointer<CoalescedJob>(&rebuildLater_)] {
        if (later) {
            later->request();
        }
    });
    // Connected directly rather than through the coalesced job, so that the menu is current before
    // it appears.
    connect(&menu_, &QMenu::aboutToShow, this, &MenuContent::rebuild);
    connect(&exported_, &QMenu::aboutToShow, this, &MenuContent::rebuild);
    // Filled once here so both menus hold entries before any change is reported.
    rebuild();
}

void MenuContent::rebuild() {
    // One list serves both menus, so they match entry for entry.
    const std::vector<MenuEntry> now = entries();
    sync_.write(now);
    exportedSync_.write(now);
}

std::vector<MenuEntry> MenuContent::entries() const {
    std::vector<MenuEntry> entries;
    // While busy, the first entry shows the model's status text and is disabled, so a second
    // upload cannot be started from it.
    const bool busy = model_.busy();
    // The same chord as the global hot key; Super, since Ctrl+Shift+U enters Unicode in GTK
    // and IBus.
    entries.push_back(MenuEntry::item(
        busy ? fromUtf8(model_.status()) : shown(Texts::uploadClipboard),
        [&model = model_] { model.uploadClipboard(); },
        QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_U), !busy));

    // A message from the model gets its own section above the history.
    if (const auto& message = model_.message()) {
        entries.push_back(MenuEntry::separator());
        entries.push_back(MenuEntry::text(fromUtf8(*message)));
    }
    // The key hint is followed by an entry that opens the account page.
    if (model_.suggestKey()) {
        entries.push_back(MenuEntry::separator());
        entries.push_back(MenuEntry::text(shown(Texts::addKeyHint)));
        entries.push_back(MenuEntry::item(shown(Texts::getKey), [&model = model_] {
            // First, so the hint goes whether or not the page opens.
            model.setSuggestKey(false);
            model.openAccount();
        }));
    }

    entries.push_back(MenuEntry::separator());
    for (MenuEntry& entry : recentUploads()) {
        entries.push_back(std::move(entry));
    }
    entries.push_back(MenuEntry::separator());

    entries.push_back(MenuEntry::item(shown(Texts::settings), showSettings_,
                                      QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // Toggling asks the model to flip the current state; the mark follows at the next rebuild.
    entries.push_back(MenuEntry::toggle(shown(Texts::openAtLogin), model_.opensAtLogin(),
                                        [&model = model_] { model.toggleOpensAtLogin(); }));
    entries.push_back(MenuEntry::item(
        shown(Texts::checkForUpdates), [&updater = updater_] { updater.checkForUpdates(); }, {},
        updater_.canCheckForUpdates()));
    // The version is shown as a grey line that cannot be chosen.
    entries.push_back(MenuEntry::text(fromUtf8(AppVersion::text())));
    // Ends the application's event loop.
    entries.push_back(MenuEntry::item(
        shown(Texts::quit), [] { QCoreApplication::quit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    return entries;
}

std::vector<MenuEntry> MenuContent::recentUploads() const {
    const std::vector<Upload>& history = model_.history();
    if (history.empty()) {
        // An empty history still gives one grey line, so the section between the two separators is
        // never empty.
        return {MenuEntry::text(shown(Texts::nothingUploaded))};
    }
    // Read once for the whole history instead of once per upload.
    const bool keyStored = model_.keyStored();
    std::vector<MenuEntry> entries;
    entries.reserve(history.size());
    for (const Upload& upload : history) {
        entries.push_back(uploadEntry(upload, keyStored));
    }
    return entries;
}

MenuEntry MenuContent::uploadEntry(const Upload& upload, bool keyStored) const {
    // Measured against the clock now, so each rebuild refreshes the time left. With nullopt the
    // title is the name alone and the submenu has no lines about time.
    const std::optional<std::string> remaining = upload.remaining(clock_.now());
    QString title = fromUtf8(upload.name);
    std::vector<MenuEntry> children;
    if (remaining) {
        title += shown(Texts::titleSeparator) + fromUtf8(*remaining);
        children.push_back(MenuEntry::text(shown(Texts::goneIn) + fromUtf8(*remaining)));
        children.push_back(MenuEntry::separator());
    }
    // The actions capture the model by reference and the upload by value, so each one still acts
    // on its own upload after the history changes.
    Model& model = model_;
    children.push_back(
        MenuEntry::item(shown(Texts::copyLink), [&model, upload] { model.copyLink(upload); }));
    children.push_back(MenuEntry::item(shown(Texts::copyMarkdown),
                                       [&model, upload] { model.copyMarkdown(upload); }));
    children.push_back(
        MenuEntry::item(shown(Texts::open), [&model, upload] { model.open(upload); }));
    // Deleting is offered only when a key is stored.
    if (keyStored) {
        children.push_back(MenuEntry::separator());
        children.push_back(MenuEntry::item(shown(Texts::deleteUpload),
                                           [&model, upload] { model.deleteUpload(upload); }));
    }
    return MenuEntry::submenu(title, std::move(children));
}

} // namespace pellix::app
