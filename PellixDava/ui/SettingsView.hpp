#pragma once

#include "PellixDava/model/Model.hpp"

#include <QWidget>

#include <filesystem>

class QLabel;
class QLineEdit;

namespace pellix::app {

// The settings form: the API key with the outcome of its last check, and the default expiry.
// Every edit is stored at once (and the key checked again); showing the form checks the key,
// hiding it stores both fields.
class SettingsView : public QWidget {
  public:
    static constexpr int formWidth = 380;

    // `keyFile` is where the key is stored, named on the form.
    SettingsView(Model& model, const std::filesystem::path& keyFile, QWidget* parent = nullptr);

    // The form's width, and the height its wrapped lines need.
    QSize fittingSize() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Redraws from the model.
    void refresh();
    void applyColours();
    void fitKeyStateLine();

    Model& model_;
    QLineEdit* key_;
    QLabel* keyState_;
    QLineEdit* expiresIn_;
    QList<QLabel*> captions_;
};

} // namespace pellix::app
