/*
 * Builds the lock menu model from the collaborators, passing this object in as the host the model
 * uses to close the popover and bring the main window forward. The object then shows the model's
 * state in one of two ways. With a tray, a tray icon toggles a frameless popup popover. Without
 * one, a fallback window holds a LockPopover as its child. The icon is drawn once at construction
 * and again on each iconChanged signal from the model. Nothing is shown until start() is called.
 */
#include "ui/qt/QtLockTrayItem.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "support/Log.hpp"
#include "ui/qt/LockIconPainter.hpp"
#include "ui/qt/LockItemWindow.hpp"
#include "ui/qt/LockPopover.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

QtLockTrayItem::QtLockTrayItem(ModelCollaborators collaborators, QWidget* mainWindow,
                               bool trayAvailable)
    : mainWindow_(mainWindow) {
    // The collaborators are built with this object as their LockPopoverHost, so the model's
    // actions reach closePopover and bringMainWindowForward here.
    const auto c = collaborators(*this);
    const Localization& l10n = c.localization;
    model_ = std::make_unique<LockMenuModel>(c);
    if (trayAvailable) {
        // A popup closes itself on a click elsewhere, which is what a
        // transient popover does.
        popover_ = std::make_unique<LockPopover>(*model_, l10n);
        popover_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(qtText(l10n, L10nKey("tray.tooltip")));
        QObject::connect(
            tray_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Both a left click and a context-menu request open or close the popover; double
                // and middle clicks are ignored.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                    togglePopover();
            });
    } else {
        // In this mode popover_ stays null, so togglePopover and closePopover do nothing.
        // popover() finds the LockPopover by searching the window's children.
        fallback_ = std::make_unique<LockItemWindow>();
        fallback_->setObjectName("lockWindow");
        fallback_->setWindowTitle(qtText(l10n, L10nKey("tray.fallback_title")));
        auto* layout = new QVBoxLayout(fallback_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new LockPopover(*model_, l10n, fallback_.get()));
    }
    // Draws the current colour before subscribing, so the icon exists from the start; this draw
    // counts in iconDraws_.
    showIcon(model_->iconColour());
    iconChanged_ = model_->iconChanged.connect([this](LockIconColour colour) { showIcon(colour); });
}

QtLockTrayItem::~QtLockTrayItem() = default;

void QtLockTrayItem::start() {
    model_->start();
    if (tray_) {
        tray_->show();
        return;
    }
    logLine("QtLockTrayItem: no system tray on this desktop; the lock item opens as a window");
    fallback_->show();
}

void QtLockTrayItem::showIcon(LockIconColour colour) {
    // Counts every draw, including the first one from the constructor.
    ++iconDraws_;
    const QIcon icon = LockIconPainter::icon(colour);
    if (tray_)
        tray_->setIcon(icon);
    else
        fallback_->setWindowIcon(icon);
}

QWidget* QtLockTrayItem::popover() const {
    if (popover_) return popover_.get();
    return fallback_ ? fallback_->findChild<LockPopover*>() : nullptr;
}

void QtLockTrayItem::togglePopover() {
    if (!popover_) return;
    if (popover_->isVisible()) {
        popover_->close();
        return;
    }
    // The size is refreshed before it is read, so placement uses the popover's current content.
    popover_->adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the rectangle is empty and invalid, so popoverPosition places the
    // popover without clamping it.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    popover_->move(popoverPosition(tray_->geometry(), popover_->size(), area));
    popover_->show();
    popover_->activateWindow();
}

// Example: icon at (100,0) sized 24x24 gives bottom 23; a 200x300 popover on a 1920x1080 screen
// fits below, since 23+300<=1079. That gives x=100+(24-200)/2=12 and y=24. For an icon at y=1056,
// the popover goes above, at y=756.
QPoint QtLockTrayItem::popoverPosition(QRect icon, QSize size, QRect screen) {
    QPoint at;
    if (icon.isValid() && !icon.isEmpty()) {
        // Below an icon in a top panel, above one in a bottom panel.
        const bool roomBelow = icon.bottom() + size.height() <= screen.bottom();
        at = QPoint(icon.x() + (icon.width() - size.width()) / 2,
                    roomBelow ? icon.bottom() + 1 : icon.top() - size.height());
    } else {
        at = QPoint(screen.x() + (screen.width() - size.width()) / 2, screen.top());
    }
    if (!screen.isValid()) return at;
    // QRect's right and bottom are inclusive, hence the +1. The std::max keeps the upper bound at
    // or above the lower one, so a popover larger than the screen is pinned to the left or top
    // edge.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void QtLockTrayItem::closePopover() {
    if (popover_) popover_->close();
}

void QtLockTrayItem::bringMainWindowForward() {
    // The QPointer reads as null once the main window is destroyed. In that case the first visible
    // top-level widget other than the popover is used, else the first top-level widget at all.
    QWidget* window = mainWindow_.data();
    if (!window) {
        auto windows = QApplication::topLevelWidgets();
        windows.removeAll(popover_.get());
        const auto visible = std::find_if(windows.begin(), windows.end(),
                                          [](const QWidget* w) { return w->isVisible(); });
        if (visible != windows.end())
            window = *visible;
        else if (!windows.isEmpty())
            window = windows.front();
    }
    if (!window) return;
    window->show();
    // Clears only the minimized bit and keeps the other state flags, such as maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

}  // namespace corvane
