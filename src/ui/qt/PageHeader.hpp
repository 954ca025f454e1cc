#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;

namespace corvane {

class Localization;

// The top line of a page the main window switches to: a back button, then
// the page's title in bold. The back button is named "back".
class PageHeader final : public QWidget {
  public:
    PageHeader(const Localization& localization, std::function<void()> back,
               QWidget* parent = nullptr);

    // Shown as plain text and cut short when long: a title may be a name
    // the phone chose.
    void setTitle(const std::string& title);

  private:
    QLabel* title_;
};

}  // namespace corvane
