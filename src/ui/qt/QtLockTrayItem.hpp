#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "support/Signal.hpp"
#include "ui/LockMenuModel.hpp"
#include "ui/LockPopoverHost.hpp"

class QSystemTrayIcon;
class QWidget;

namespace corvane {

class LockPopover;

// The lock item in the system tray: its icon follows the phone's proximity
// and a click opens the lock popover beside it. Where no tray host runs,
// the popover's content lives in a small window of its own instead, so the
// actions (above all quit) stay within reach.
//
// It owns the lock menu model, because the model needs it as the host that
// closes the popover and brings the main window forward.
class QtLockTrayItem final : public QObject, public LockPopoverHost {
  public:
    using ModelCollaborators = std::function<LockMenuModel::Collaborators(LockPopoverHost&)>;

    // `mainWindow` is remembered weakly: the window the open action brings
    // forward while it exists. `trayAvailable` is whether a tray host runs.
    QtLockTrayItem(ModelCollaborators collaborators, QWidget* mainWindow, bool trayAvailable);
    ~QtLockTrayItem() override;

    // Starts the model and shows the tray icon, or the window without one.
    void start();

    LockMenuModel& model() { return *model_; }
    // The small window that stands in for the tray; none while a tray runs.
    QWidget* fallbackWindow() const { return fallback_.get(); }
    QWidget* popover() const;
    // How many times the icon was drawn and handed to the tray (or the
    // window's title bar): a tray host repaints on every new icon, so this
    // grows only when the colour changes.
    int iconDraws() const { return iconDraws_; }
    // Opens the popover when it is closed, closes it when it is open.
    void togglePopover();

    // Under a tray icon when the tray says where that is, else at the top
    // centre of the screen; kept on the screen either way.
    static QPoint popoverPosition(QRect iconGeometry, QSize popoverSize, QRect screen);

    void closePopover() override;
    void bringMainWindowForward() override;

  private:
    void showIcon(LockIconColour colour);

    std::unique_ptr<LockMenuModel> model_;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<LockPopover> popover_;
    std::unique_ptr<QWidget> fallback_;
    Connection iconChanged_;
    int iconDraws_ = 0;
};

}  // namespace corvane
