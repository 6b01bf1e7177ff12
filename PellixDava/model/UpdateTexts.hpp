/*
 * Fixed English strings for the update window's states and buttons. Because they are inline
 * constexpr pointers in a header, each string has a single definition shared by every file that
 * includes it.
 */
#pragma once

// What the updater and its window say, in one place.
namespace pellix::app::UpdateTexts {

inline constexpr const char* windowTitle = "Software Update";
// The trailing ellipsis is a single character, not three periods.
inline constexpr const char* checking = "Checking for updates…";
inline constexpr const char* upToDate = "You're up to date.";
inline constexpr const char* available = "A new version of Pellix Dava is available.";
inline constexpr const char* installUpdate = "Install Update";
inline constexpr const char* openDownloadPage = "Open Download Page";
inline constexpr const char* skipThisVersion = "Skip This Version";
inline constexpr const char* remindMeLater = "Remind Me Later";
inline constexpr const char* installing = "Installing the update…";
inline constexpr const char* checkFailed = "The update check failed.";
inline constexpr const char* installFailed = "The update was not installed.";
inline constexpr const char* close = "Close";
inline constexpr const char* packageManager =
    "This copy is updated by the package manager it came from.";

} // namespace pellix::app::UpdateTexts
