#pragma once

#include <QWidget>
#include <functional>

#include "support/Signal.hpp"

class QLabel;

namespace corvane {

class Clock;
class Localization;
class PairedMobileDevicesListModel;
class PageHeader;

// The phone this desktop follows, as the account's list last showed it:
// its name, battery, app and system versions, how long ago it reported
// them and, when that was too long ago, a hint not to trust them. Without
// such a phone in the list it says so. The ages count from the clock's now
// at each refresh; nothing ticks while the page is open.
class PairedPhoneDetailView final : public QWidget {
  public:
    PairedPhoneDetailView(PairedMobileDevicesListModel& phones, const Localization& localization,
                          const Clock& clock, std::function<void()> back,
                          QWidget* parent = nullptr);

    void setClock(const Clock& clock) { clock_ = &clock; }

    // Reads the model and the clock again.
    void refresh();

  private:
    PairedMobileDevicesListModel& phones_;
    const Localization& l10n_;
    const Clock* clock_;
    PageHeader* header_;
    QWidget* figures_;
    QLabel* battery_;
    QLabel* appVersion_;
    QLabel* systemVersion_;
    QLabel* updated_;
    QLabel* staleHint_;
    QLabel* none_;
    Connection changed_;
};

}  // namespace corvane
