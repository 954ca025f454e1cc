#pragma once

#include <QWidget>
#include <functional>

#include "support/Signal.hpp"

class QLabel;
class QPushButton;

namespace corvane {

class DemoPhone;
class Localization;
class SimScreenSession;

// The demo's remote control: where the simulated phone is, whether the
// simulated session is locked, and the two moves ("walk away", "come
// back"), each enabled only where the phone can make it. Closing it asks
// to end the demo, through the same quit as the tray's.
class DemoPhoneWindow final : public QWidget {
  public:
    DemoPhoneWindow(DemoPhone& phone, SimScreenSession& screen, const Localization& localization,
                    std::function<void()> quit = {}, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showPlace();
    void showScreen(bool locked);

    DemoPhone& phone_;
    const Localization& localization_;
    std::function<void()> quit_;
    QLabel* place_;
    QLabel* screen_;
    QPushButton* walkAway_;
    QPushButton* comeBack_;
    Connection placeChanged_;
    Connection lockChanged_;
};

}  // namespace corvane
