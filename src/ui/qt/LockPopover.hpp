#pragma once

#include <QWidget>

#include "support/Signal.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class Localization;
class LockMenuModel;

// What the tray's lock item opens: the phone's presence and battery, the
// supervision switch, the peripheral section and the three actions. It
// shows the model's popover state and hands every click to the model; the
// same widget sits in the transient popover or, without a tray, in a small
// window of its own.
class LockPopover final : public QWidget {
  public:
    LockPopover(LockMenuModel& model, const Localization& localization, QWidget* parent = nullptr);

    // Where the peripheral batteries go; empty, and hidden, until a view
    // is put into it.
    QVBoxLayout* peripheralSection() { return peripherals_; }

  private:
    void refresh();

    LockMenuModel& model_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* battery_;
    QCheckBox* supervision_;
    QVBoxLayout* peripherals_;
    Connection stateChanged_;
    Connection iconChanged_;
};

}  // namespace corvane
