#pragma once

#include "PellixDava/model/UpdateActions.hpp"
#include "PellixDava/model/UpdateView.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

namespace pellix::app {

// The updater's own window: one heading, a line under it, the release notes and the
// download's progress where they apply, and the buttons of the moment. Hiding it is closing
// it; the updater shows it again with whatever comes next.
class UpdateWindow : public QWidget, public UpdateView {
    Q_OBJECT

  public:
    explicit UpdateWindow(QWidget* parent = nullptr);

    // Where the buttons' choices go; until then they only close the window.
    void attach(UpdateActions& actions) { actions_ = &actions; }

    void showChecking() override;
    void showUpToDate(const std::string& running) override;
    void showUpdate(const UpdateOffer& offer) override;
    void showProgress(double fraction) override;
    void showFailure(const std::string& heading, const std::string& reason) override;
    void showNote(const std::string& text) override;
    void close() override;
    bool isShown() const override;
    void activate() override;

    // For the tests: what it shows now.
    QString heading() const { return heading_.text(); }
    QString detail() const { return detail_.text(); }
    QString notes() const { return notes_.toPlainText(); }
    const QProgressBar& progress() const { return progress_; }
    // The visible buttons' titles, left to right.
    QStringList buttons() const;
    // Presses the visible button with this title; false when there is none.
    bool press(const QString& title);

  private:
    // Lays the window out for one state; an empty `detail` hides its line.
    void present(const QString& heading, const QString& detail);

    UpdateActions* actions_ = nullptr;
    QLabel heading_;
    QLabel detail_;
    QTextBrowser notes_;
    QProgressBar progress_;
    QPushButton install_;
    QPushButton skip_;
    QPushButton later_;
    QPushButton close_;
};

} // namespace pellix::app
