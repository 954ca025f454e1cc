#include "ui/qt/QtLockCountdownView.hpp"

#include <QGuiApplication>
#include <QScreen>

#include "support/Localization.hpp"
#include "ui/qt/LockCountdownPanel.hpp"

namespace corvane {

QtLockCountdownView::QtLockCountdownView(const Localization& localization)
    : localization_(localization) {}

QtLockCountdownView::~QtLockCountdownView() = default;

void QtLockCountdownView::show(int secondsShown) {
    if (!panel_) {
        panel_ = std::make_unique<LockCountdownPanel>(
            QString::fromStdString(localization_.text(titleKey)));
    }
    panel_->setSecondsText(QString::fromStdString(localization_.text(secondsKey))
                               .replace(QStringLiteral("%d"), QString::number(secondsShown)));
    if (!panel_->isVisible()) place();
    panel_->show();
    panel_->raise();
}

void QtLockCountdownView::hide() {
    if (panel_) panel_->hide();
}

// The screen may have changed since the last countdown; with no screen
// known the panel keeps wherever the platform puts it.
void QtLockCountdownView::place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    panel_->move(area.x() + (area.width() - panel_->width()) / 2, area.y() + topOffset);
}

}  // namespace corvane
