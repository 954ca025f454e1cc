#pragma once

#include <QWidget>
#include <functional>

#include "support/Signal.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace corvane {

class ConnectionViewModel;
class Localization;
class LockMenuModel;

// The main window while a user is logged in: who is logged in, the phone's
// presence and signal, the last check of its code, this computer's
// registration, the paired phone, Bluetooth, the supervision switch, and
// the settings, calibration and logout buttons.
class ConnectionStatusView final : public QWidget {
  public:
    ConnectionStatusView(ConnectionViewModel& model, const Localization& localization,
                         QWidget* parent = nullptr);

    // What the settings and calibration buttons open; a button stays
    // disabled until it has a window to open.
    void setOpenSettings(std::function<void()> open);
    void setOpenCalibration(std::function<void()> open);

    // The paired phone's row names the phone the account lists for it (the
    // tray's model looks it up); without it the row shows the phone's id.
    void followPairedPhone(LockMenuModel& lockMenu);

    // Reads every field of the model again.
    void refresh();

  private:
    QLabel* row(const char* name);

    ConnectionViewModel& model_;
    const Localization& l10n_;
    QLabel* sessionLabel_;
    QLabel* userName_;
    QLabel* statusMessage_;
    QLabel* presence_;
    QLabel* rssi_;
    QLabel* authCheck_;
    QLabel* registered_;
    QLabel* pairedPhone_;
    QLabel* bluetooth_;
    QCheckBox* supervision_;
    QPushButton* settings_;
    QPushButton* calibrate_;
    std::function<void()> openSettings_;
    std::function<void()> openCalibration_;
    LockMenuModel* lockMenu_ = nullptr;
    Connection phoneChanged_;
};

}  // namespace corvane
