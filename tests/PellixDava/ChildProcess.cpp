/*
 * Runs a helper program beside a test and reads its standard output line by line while the event
 * loop keeps turning. Every line is consumed as it is read, so line and linesUntil skip the lines
 * they do not return. The destructor makes sure the child has ended by terminating it, then
 * killing it if needed. The free function output runs a program to its end instead.
 */
#include "tests/PellixDava/ChildProcess.hpp"

#include "tests/PellixDava/EventLoop.hpp"

namespace pellix::testing {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, arguments);
    // Blocks until the program has started; a failed start shows through started().
    process_.waitForStarted();
}

ChildProcess::~ChildProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // terminate gets five seconds before kill; the last wait uses QProcess's default timeout.
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

std::optional<QString> ChildProcess::line(const QString& prefix,
                                          std::chrono::milliseconds patience) {
    std::optional<QString> found;
    processEventsUntil(
        [&] {
            while (process_.canReadLine()) {
                // canReadLine promises a complete line, so chopped(1) removes its newline.
                const QString next = QString::fromUtf8(process_.readLine()).chopped(1);
                if (next.startsWith(prefix)) {
                    found = next;
                    return true;
                }
            }
            // Waiting also stops once the child has ended with no matching complete line buffered;
            // `found` then stays empty.
            return process_.state() == QProcess::NotRunning;
        },
        patience);
    return found;
}

QStringList ChildProcess::linesUntil(const QString& last, std::chrono::milliseconds patience) {
    QStringList lines;
    // An empty prefix matches every line, so each call returns the next line, or nothing at a
    // timeout or the end of output.
    while (const auto next = line({}, patience)) {
        if (next->startsWith(last)) {
            return lines;
        }
        lines << *next;
    }
    // The marker makes a missing last line show in the failure message.
    return lines << QStringLiteral("(ended before ") + last + u')';
}

int ChildProcess::finish() {
    process_.closeWriteChannel();
    // It may have ended already, while events were handled.
    if (process_.state() != QProcess::NotRunning) {
        process_.waitForFinished(30000);
    }
    // A child still running after 30 seconds, or one that crashed, gives -1, so no exit code is
    // read from it.
    if (process_.state() != QProcess::NotRunning || process_.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process_.exitCode();
}

QString output(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits at most ten seconds; whatever output has arrived by then is returned even if the
    // program still runs.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace pellix::testing
