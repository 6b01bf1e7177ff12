/*
 * Checks that installing KeyNames as a translator renames the logo modifier in native shortcut
 * text, while other modifiers and portable text stay as Qt spells them.
 */
#include "PellixDava/qt/KeyNames.hpp"

#include <QCoreApplication>
#include <QKeySequence>

#include <gtest/gtest.h>

namespace pellix::app {
namespace {

QString shownAs(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

TEST(KeyNames, TheLogoKeyIsSuperAndEveryOtherNameStays) {
    const QKeySequence upload(Qt::META | Qt::SHIFT | Qt::Key_U);
    const QKeySequence quit(Qt::CTRL | Qt::Key_Q);
    // Read before the translator is installed, so the later Super spelling can only come from
    // KeyNames.
    ASSERT_EQ(shownAs(upload), QStringLiteral("Meta+Shift+U")) << "Qt's own spelling";

    KeyNames names;
    QCoreApplication::installTranslator(&names);
    EXPECT_EQ(shownAs(upload), QStringLiteral("Super+Shift+U"));
    EXPECT_EQ(shownAs(quit), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(shownAs(QKeySequence(Qt::ALT | Qt::Key_F4)), QStringLiteral("Alt+F4"));
    // Shortcuts written down for files and settings keep Qt's portable names.
    EXPECT_EQ(upload.toString(QKeySequence::PortableText), QStringLiteral("Meta+Shift+U"));
    // Removed so the translator does not change shortcut text in later tests of the same process.
    QCoreApplication::removeTranslator(&names);
}

} // namespace
} // namespace pellix::app
