#pragma once

#include <QWidget>

namespace corvane {

// The lock item's own window on a desktop without a tray. It is the only
// way left to the quit action and to the main window, so closing it
// minimises it instead: it stays in the task bar rather than leaving a
// running application nobody can reach.
class LockItemWindow final : public QWidget {
  public:
    explicit LockItemWindow(QWidget* parent = nullptr) : QWidget(parent) {}

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace corvane
