#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Every sentence and title the tray application shows, in one place. The texts the library
// composes (size limits, the service's refusals, expiry times) stay with the library's rules.
namespace pellix::app::Texts {

inline constexpr std::string_view appName = "Pellix Dava";

// The model's status line and its toasts.
inline constexpr std::string_view notUploaded = "Not uploaded";
inline constexpr std::string_view couldNotDelete = "Could not delete";
inline constexpr std::string_view nothingOnClipboard =
    "Nothing on the clipboard to upload. Copy an image or a file first.";
inline constexpr std::string_view onlyFiles =
    "That could not be read. Only files can be uploaded, not folders.";
inline constexpr std::string_view alreadyUploading =
    "An upload is already going. Try again when it has finished.";
inline constexpr std::string_view markdownCopied = "Markdown copied.";
inline constexpr std::string_view deleted = "Deleted.";
inline constexpr std::string_view loginItemNotWritten =
    "Could not change this. The autostart entry in ~/.config/autostart could not be written.";
inline constexpr std::string_view keyWorks = "Key works";
// "Link copied." for one, "3 links copied." for more.
std::string linksCopied(std::size_t count);
// The tray's badge while an upload runs: "42%", then "…" from 100 on.
std::string badge(int percent);
// The menu's first entry while an upload runs: "Uploading 42%", then "Finishing…".
std::string uploading(int percent);
// "Version 1.2 (34)"; "development" and "0" stand in for what the build did not set.
std::string version(std::string_view shortVersion, std::string_view build);

// The menu.
inline constexpr std::string_view uploadClipboard = "Upload clipboard";
inline constexpr std::string_view addKeyHint =
    "Add a key to keep files 30 days and be able to delete them";
inline constexpr std::string_view getKey = "Get a key\u2026";
inline constexpr std::string_view settings = "Settings\u2026";
inline constexpr std::string_view openAtLogin = "Open at login";
inline constexpr std::string_view checkForUpdates = "Check for Updates\u2026";
inline constexpr std::string_view quit = "Quit Pellix Dava";
inline constexpr std::string_view nothingUploaded = "Nothing uploaded yet";
inline constexpr std::string_view titleSeparator = "  \u00b7  ";
inline constexpr std::string_view goneIn = "Gone in ";
inline constexpr std::string_view copyLink = "Copy link";
inline constexpr std::string_view copyMarkdown = "Copy as Markdown";
inline constexpr std::string_view open = "Open";
inline constexpr std::string_view deleteUpload = "Delete";

// The settings window.
inline constexpr std::string_view settingsTitle = "Pellix Dava Settings";
inline constexpr std::string_view apiKey = "API key";
inline constexpr std::string_view expiresIn = "Expires in";
inline constexpr std::string_view keyPlaceholder = "plx_\u2026";
inline constexpr std::string_view expiryPlaceholder = "30m, 12h, 7d";
// %1 is where the key file is, as the user would write it ("~/.config/…").
inline constexpr std::string_view keySavedIn = "Saved in %1, readable only by you.";
inline constexpr std::string_view expiryHint =
    "Leave empty to keep files as long as your plan does.";
inline constexpr std::string_view noKey =
    "No key. Uploads work, but are smaller, go sooner, and cannot be deleted.";
inline constexpr std::string_view checking = "Checking\u2026";

// A file manager's request that named nothing.
inline constexpr std::string_view nothingToUpload = "Nothing to upload.";

// Start-up on a desktop without a tray.
inline constexpr std::string_view noTray =
    "No system tray was found. Pellix Dava keeps running: press Super+Shift+U to upload the "
    "clipboard, or use its entries in the application menu.";

// The offer to move a portable copy into ~/Applications.
inline constexpr std::string_view moveMessage = "Move Pellix Dava to Applications?";
inline constexpr std::string_view moveInformative =
    "From Applications it can update itself, open at login, and appear in your file manager's "
    "menu.";
inline constexpr std::string_view moveButton = "Move to Applications";
inline constexpr std::string_view notNow = "Not Now";
inline constexpr std::string_view dontAskAgain = "Don't ask again";
inline constexpr std::string_view moveFailed = "Pellix Dava could not be moved";
// Follows the error's own description.
inline constexpr std::string_view moveHint =
    "\n\nMove it into ~/Applications in your file manager instead.";

// Software updates: the update window and what a check says.
inline constexpr std::string_view updateWindowTitle = "Software Update";
inline constexpr std::string_view checkingForUpdates = "Checking for updates…";
inline constexpr std::string_view upToDate = "You're up to date.";
inline constexpr std::string_view updateAvailable = "A new version of Pellix Dava is available.";
inline constexpr std::string_view installUpdate = "Install Update";
inline constexpr std::string_view openDownloadPage = "Open Download Page";
inline constexpr std::string_view skipThisVersion = "Skip This Version";
inline constexpr std::string_view remindMeLater = "Remind Me Later";
inline constexpr std::string_view installingUpdate = "Installing the update…";
inline constexpr std::string_view updateCheckFailed = "The update check failed.";
inline constexpr std::string_view updateNotInstalled = "The update was not installed.";
inline constexpr std::string_view close = "Close";
inline constexpr std::string_view updatedByPackageManager =
    "This copy is updated by the package manager it came from.";

} // namespace pellix::app::Texts
