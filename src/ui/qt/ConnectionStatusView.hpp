#pragma once

#include <QWidget>
#include <functional>

#include "support/Signal.hpp"
#include "support/SystemClock.hpp"
#include "ui/qt/QtPrompts.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvane {

class Clock;
class ConnectionViewModel;
class Localization;
class LockMenuModel;
class PairedMobileDevicesList;
class PairedPhoneDetailView;

// The main window while a user is logged in: who is logged in, the phone's
// presence and signal, the last check of its code, this computer's
// registration, the paired phone, Bluetooth, the supervision switch, and
// the settings, calibration, phones and logout buttons. The paired phone's
// details and the account's phones are pages of their own in the same
// place, each with a way back, so the window keeps its size.
class ConnectionStatusView final : public QWidget {
  public:
    enum class Page { status, phoneDetail, phones };

    ConnectionStatusView(ConnectionViewModel& model, const Localization& localization,
                         QWidget* parent = nullptr);

    // Where the phone list asks before deleting, and the clock the detail
    // counts ages from: the desktop's dialogs and clock until set.
    void setPrompts(Prompts& prompts);
    void setClock(const Clock& clock);

    // Each page it switches to loads the account's phones afresh.
    void showPage(Page page);
    Page page() const;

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
    QWidget* pairedPhoneRow();

    ConnectionViewModel& model_;
    const Localization& l10n_;
    QtPrompts desktopPrompts_;
    SystemClock systemClock_;
    QStackedWidget* pages_;
    PairedPhoneDetailView* phoneDetail_;
    PairedMobileDevicesList* phones_;
    QPushButton* openPhoneDetail_;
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
