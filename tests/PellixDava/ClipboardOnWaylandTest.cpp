// The application's clipboard under Qt's Wayland platform, in a helper process on a headless
// compositor, against what other programs copy and paste with wl-copy and wl-paste.
#include "tests/PellixDava/ChildProcess.hpp"
#include "tests/PellixDava/EventLoop.hpp"
#include "tests/PellixDava/HeadlessSway.hpp"
#include "tests/PellixDava/QtPrinting.hpp"
#include "tests/support/TempDir.hpp"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>

namespace pellix::testing {
namespace {

using namespace std::chrono_literals;

const QString helper = QStringLiteral(PELLIX_APP_TEST_HELPER);
// Generous: the compositor, the helper and the tools share a busy machine.
constexpr auto patience = 30s;

class ClipboardOnWayland : public ::testing::Test {
  protected:
    // Skips unless the compositor and `tools` are there; the compositor then runs.
    void need(const QStringList& tools) {
        QStringList missing = compositor_.missing();
        for (const auto& tool : tools) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                missing << tool;
            }
        }
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "not installed: " << missing.join(u' ').toStdString();
        }
        ASSERT_TRUE(compositor_.ready()) << "the compositor did not start";
    }

    // Puts `bytes` on the clipboard as `type` only, as another program does; wl-copy returns
    // once the compositor has taken the offer.
    bool copy(const QString& type, const QByteArray& bytes) const {
        QProcess copy;
        copy.setProcessEnvironment(compositor_.environment());
        // It stays behind to serve the clipboard: nothing of ours may be left open in it.
        copy.setStandardOutputFile(QProcess::nullDevice());
        copy.setStandardErrorFile(QProcess::nullDevice());
        copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), type});
        copy.write(bytes);
        copy.closeWriteChannel();
        return copy.waitForFinished(std::chrono::milliseconds(patience).count()) &&
               copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    }

    // What another program pastes as text.
    QString pasted() const {
        return output(QStringLiteral("wl-paste"),
                      {QStringLiteral("--no-newline"), QStringLiteral("--type"),
                       QStringLiteral("text/plain;charset=utf-8")},
                      compositor_.environment());
    }

    std::unique_ptr<ChildProcess> start(const QString& text) const {
        return std::make_unique<ChildProcess>(
            helper, QStringList{QStringLiteral("clipboard"), text}, compositor_.environment());
    }

    HeadlessSway compositor_;
};

// Whether the helper says the clipboard holds `expected` before it falls silent.
::testing::AssertionResult reads(ChildProcess& app, const QString& expected) {
    QString last = QStringLiteral("(nothing)");
    while (const auto line = app.line(QStringLiteral("clipboard "), patience)) {
        if (*line == expected) {
            return ::testing::AssertionSuccess();
        }
        last = *line;
    }
    return ::testing::AssertionFailure() << "last said: " << last.toStdString();
}

QByteArray png() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 10));
    image.setPixelColor(2, 1, QColor(0, 0, 255, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Copied {
    const char* type;
    QByteArray bytes;
    // What the helper says it reads.
    QString read;
};

TEST_F(ClipboardOnWayland, ReadsTheImageAndTheFilesOtherProgramsCopy) {
    need({QStringLiteral("wl-copy")});
    const std::vector<Copied> table{
        {"image/png", png(), QStringLiteral("clipboard png=") + png().toHex() + " urls="},
        {"text/uri-list",
         "# two files\r\nfile:///tmp/b%20c.txt\r\nfile:///tmp/%C3%A9t%C3%A9.jpg\r\n",
         QStringLiteral("clipboard png=none urls=file:///tmp/b%20c.txt "
                        "file:///tmp/%C3%A9t%C3%A9.jpg")}};

    // The first is there before the application starts, and offered to it once its window
    // has the focus; the second is copied while it runs.
    ASSERT_TRUE(copy(QString::fromLatin1(table.front().type), table.front().bytes));
    const auto app = start(QStringLiteral("unused"));
    ASSERT_EQ(app->line(QStringLiteral("platform ")), QStringLiteral("platform wayland"));
    for (std::size_t index = 0; index < table.size(); ++index) {
        const auto& copied = table[index];
        SCOPED_TRACE(copied.type);
        if (index > 0) {
            ASSERT_TRUE(copy(QString::fromLatin1(copied.type), copied.bytes));
        }
        EXPECT_TRUE(reads(*app, copied.read));
    }
    EXPECT_EQ(app->finish(), 0) << "exit status " << app->process().exitStatus() << "\n"
                                << app->process().readAllStandardError().toStdString();
}

TEST_F(ClipboardOnWayland, TextItWritesIsWhatOtherProgramsPaste) {
    need({QStringLiteral("wl-copy"), QStringLiteral("wl-paste"), QStringLiteral("wtype")});
    ASSERT_TRUE(copy(QStringLiteral("image/png"), png()));
    const QString links = QString::fromUtf8("https://pellix.example/u/na\xc3\xafve\n"
                                            "https://pellix.example/u/\xe2\x86\x92");
    const auto app = start(links);
    ASSERT_EQ(app->line(QStringLiteral("platform ")), QStringLiteral("platform wayland"));
    ASSERT_TRUE(app->line(QStringLiteral("clipboard "), patience));

    // A key pressed in its window gives it the serial a new owner needs. Each wtype brings a
    // keyboard of its own, which the helper takes up once the compositor announces it; wtype
    // waits a moment before pressing, and a key pressed before that all the same is lost and
    // pressed again.
    bool written = false;
    const QDeadlineTimer deadline(2 * patience);
    while (!written && !deadline.hasExpired()) {
        QProcess type;
        type.setProcessEnvironment(compositor_.environment());
        type.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("200"),
                                             QStringLiteral("-k"), QStringLiteral("Return")});
        ASSERT_TRUE(type.waitForFinished(std::chrono::milliseconds(patience).count()));
        written = app->line(QStringLiteral("written"), 5s).has_value();
    }
    ASSERT_TRUE(written);
    EXPECT_TRUE(processEventsUntil([&] { return pasted() == links; }, patience))
        << pasted().toStdString();
    EXPECT_EQ(app->finish(), 0);
}

struct Uploaded {
    const char* type;
    QByteArray bytes;
    // The names the service stores it under, and what the upload must carry.
    QString names;
    std::vector<QByteArray> sent;
    QString message;
};

// The tray application has no window, so neither the keyboard focus nor a key press: it
// reads what other programs copy and puts the links in its place all the same, and the
// links stay there once it has ended.
TEST_F(ClipboardOnWayland, TheTrayApplicationUploadsItWithoutAWindow) {
    need({QStringLiteral("wl-copy"), QStringLiteral("wl-paste")});
    TempDir files;
    std::ofstream(files / "b c.txt") << "the first file";
    std::ofstream(files / "\xc3\xa9t\xc3\xa9.txt") << "the second file";
    const QByteArray folder = "file://" + QByteArray::fromStdString(files.path().string()) + "/";
    const std::vector<Uploaded> table{
        {"image/png", png(), QStringLiteral("P1.png"), {png()}, QStringLiteral("Link copied.")},
        {"text/uri-list",
         "# two files\r\n" + folder + "b%20c.txt\r\n" + folder + "%C3%A9t%C3%A9.txt\r\n",
         QStringLiteral("F1 F2"),
         {"the first file", "the second file"},
         QStringLiteral("2 links copied.")}};

    ASSERT_TRUE(copy(QString::fromLatin1(table.front().type), table.front().bytes));
    QStringList arguments{QStringLiteral("upload-clipboard")};
    for (const auto& copied : table) {
        arguments << copied.names;
    }
    auto app = std::make_unique<ChildProcess>(helper, arguments, compositor_.environment());
    ASSERT_EQ(app->line(QStringLiteral("platform ")), QStringLiteral("platform wayland"));
    ASSERT_EQ(app->line(QStringLiteral("pasteboard ")), QStringLiteral("pasteboard tools"));
    QString links;
    for (std::size_t index = 0; index < table.size(); ++index) {
        const auto& copied = table[index];
        SCOPED_TRACE(copied.type);
        if (index > 0) {
            ASSERT_TRUE(copy(QString::fromLatin1(copied.type), copied.bytes));
        }
        app->process().write("upload\n");
        const auto sent = app->line(QStringLiteral("sent "), patience);
        ASSERT_TRUE(sent);
        const QByteArray body = QByteArray::fromHex(sent->mid(5).toLatin1());
        for (const auto& part : copied.sent) {
            EXPECT_TRUE(body.contains(part)) << part.toStdString();
        }
        EXPECT_EQ(app->line(QStringLiteral("message ")),
                  QStringLiteral("message ") + copied.message);
        const auto stored = app->line(QStringLiteral("links "));
        ASSERT_TRUE(stored);
        links = stored->mid(6).replace(u' ', u'\n');
        // wl-copy serves the links from a process of its own, not a child left to reap.
        EXPECT_EQ(app->line(QStringLiteral("children ")), QStringLiteral("children 0"));
        EXPECT_EQ(pasted(), links);
    }
    EXPECT_EQ(app->finish(), 0);
    app.reset();
    EXPECT_EQ(pasted(), links);
}

} // namespace
} // namespace pellix::testing
