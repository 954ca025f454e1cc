#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "service/PairedMobileDevice.hpp"
#include "support/Signal.hpp"

class QLabel;
class QVBoxLayout;

namespace corvane {

class Localization;
class PairedMobileDevicesListModel;
class Prompts;

// The account's phones, one row each: its name, "use this" (shown as in
// use and disabled for the phone this desktop follows), delete, and a busy
// mark on the phone whose change is on its way, during which no other
// button can be clicked. Deleting asks first. Under the rows: the loading
// or empty-list line and the error of the last change.
//
// Rows are named "mobile.<id>" with children "name", "busy", "useThis" and
// "delete".
class PairedMobileDevicesList final : public QWidget {
  public:
    PairedMobileDevicesList(PairedMobileDevicesListModel& model, const Localization& localization,
                            Prompts& prompts, std::function<void()> back,
                            QWidget* parent = nullptr);

    // Where the delete question is asked.
    void setPrompts(Prompts& prompts) { prompts_ = &prompts; }

    // Reads the model again.
    void refresh();

  private:
    QWidget* makeRow(const PairedMobileDevice& phone);
    void confirmDelete(const PairedMobileDevice& phone);

    PairedMobileDevicesListModel& model_;
    const Localization& l10n_;
    Prompts* prompts_;
    QVBoxLayout* rowsLayout_;
    QWidget* rows_ = nullptr;
    // The phones the rows show: the rows are built again only when these
    // change, never from inside a click on one of them.
    std::vector<PairedMobileDevice> shown_;
    QLabel* status_;
    QLabel* error_;
    Connection changed_;
};

}  // namespace corvane
