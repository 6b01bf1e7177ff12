#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pellix::testing {

// A program the test runs beside itself, ended with this object.
class ChildProcess {
  public:
    ChildProcess(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return process_.state() != QProcess::NotRunning; }
    // The next line of standard output that starts with `prefix`, without the newline;
    // nothing when none comes in time or the output ends.
    std::optional<QString> line(const QString& prefix = {},
                                std::chrono::milliseconds patience = std::chrono::seconds(10));
    // The lines of standard output before the first that starts with `last`, which is read and
    // left out; when none comes, they end with "(ended before LAST)".
    QStringList linesUntil(const QString& last,
                           std::chrono::milliseconds patience = std::chrono::seconds(10));
    // Closes its standard input and waits for it to end; gives its exit status, or -1.
    int finish();
    QProcess& process() { return process_; }

  private:
    QProcess process_;
};

// Runs a program to its end and gives its standard output without surrounding space.
QString output(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace pellix::testing
