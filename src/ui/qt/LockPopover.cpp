#include "ui/qt/LockPopover.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/LockMenuModel.hpp"
#include "ui/qt/ElidedText.hpp"
#include "ui/qt/LockIconPainter.hpp"
#include "ui/qt/QtText.hpp"
#include "ui/qt/QuitKeys.hpp"

namespace corvane {
namespace {

// The popover keeps its width whatever the phone's name: the title beside
// the icon is cut short past this.
constexpr int kTitleWidth = 210;

QPushButton* actionButton(const QString& text, const char* themeIcon, const char* name,
                          QWidget* parent) {
    auto* button = new QPushButton(QIcon::fromTheme(themeIcon), text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet("text-align: left; padding: 4px 6px;");
    return button;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

LockPopover::LockPopover(LockMenuModel& model, const Localization& l10n, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(6);

    // The lock icon beside the title: where no tray shows it, this is the
    // only place the proximity colour appears.
    auto* heading = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setObjectName("lockIcon");
    heading->addWidget(icon_);
    title_ = new QLabel(this);
    title_->setObjectName("presenceTitle");
    // The title carries the name the phone chose for itself: never markup.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    heading->addWidget(title_, 1);
    layout->addLayout(heading);

    battery_ = new QLabel(this);
    battery_->setObjectName("batteryText");
    layout->addWidget(battery_);

    supervision_ = new QCheckBox(qtText(l10n, L10nKey("menubar.supervision")), this);
    supervision_->setObjectName("supervision");
    // The switch shows what the account says, not what was clicked: the
    // change may need a password or be refused, and the state follows the
    // model when it goes through.
    QObject::connect(supervision_, &QCheckBox::clicked, this, [this] {
        {
            const QSignalBlocker hold(supervision_);
            supervision_->setChecked(model_.popoverState().supervisionEnabled());
        }
        model_.toggleSupervision();
    });
    layout->addWidget(supervision_);

    peripherals_ = new QVBoxLayout;
    peripherals_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(peripherals_);

    layout->addWidget(separator(this));
    auto* lockNow = actionButton(qtText(l10n, L10nKey("menubar.lock_now")), "system-lock-screen",
                                 "lockNow", this);
    auto* open =
        actionButton(qtText(l10n, L10nKey("menubar.open")), "window-new", "openMainWindow", this);
    auto* quit =
        actionButton(qtText(l10n, L10nKey("menubar.quit")), "application-exit", "quit", this);
    QObject::connect(lockNow, &QPushButton::clicked, this, [this] { model_.lockNow(); });
    QObject::connect(open, &QPushButton::clicked, this, [this] { model_.openMainWindow(); });
    QObject::connect(quit, &QPushButton::clicked, this, [this] { model_.quit(); });
    // The desktop's usual quit keys (Ctrl+Q) wherever the popover's content is.
    quit->setToolTip(quitKeys().toString(QKeySequence::NativeText));
    QObject::connect(new QShortcut(quitKeys(), this), &QShortcut::activated, this,
                     [this] { model_.quit(); });
    layout->addWidget(lockNow);
    layout->addWidget(open);
    layout->addWidget(quit);

    setMinimumWidth(260);
    stateChanged_ = model_.popoverState().changed.connect([this] { refresh(); });
    const auto showIcon = [this](LockIconColour colour) {
        icon_->setPixmap(QPixmap::fromImage(LockIconPainter::paint(colour, 20)));
    };
    iconChanged_ = model_.iconChanged.connect(showIcon);
    showIcon(model_.iconColour());
    refresh();
}

void LockPopover::refresh() {
    const auto& state = model_.popoverState();
    showElided(*title_, state.presenceTitle(), kTitleWidth);
    const auto& battery = state.batteryText();
    battery_->setText(battery ? QString::fromStdString(*battery) : QString());
    battery_->setVisible(battery.has_value());
    const QSignalBlocker hold(supervision_);
    supervision_->setChecked(state.supervisionEnabled());
}

}  // namespace corvane
