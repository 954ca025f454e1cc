/*
 * Builds the demo's remote-control widget and keeps it in step with the simulated phone and
 * session. The constructor lays out a hint, a bold place label, a screen-state label and the two
 * move buttons. It then connects the phone's placeChanged signal to showPlace and the session's
 * lock observer to showScreen. It calls both once itself, because those only fire on later
 * changes. The buttons only ask the phone to move; their enabled state follows from the place the
 * phone then reports.
 */
#include "demo/DemoPhoneWindow.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "demo/DemoPhone.hpp"
#include "platform/sim/SimScreenSession.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

namespace {

L10nKey placeKey(DemoPhone::Place place) {
    switch (place) {
        case DemoPhone::Place::atDesk:
            return L10nKey("demo.phone.place.at_desk");
        case DemoPhone::Place::leaving:
            return L10nKey("demo.phone.place.leaving");
        case DemoPhone::Place::away:
            return L10nKey("demo.phone.place.away");
        case DemoPhone::Place::returning:
            return L10nKey("demo.phone.place.returning");
    }
    // Reached only for a value outside the four enumerators; such a place reads as away.
    return L10nKey("demo.phone.place.away");
}

}  // namespace

DemoPhoneWindow::DemoPhoneWindow(DemoPhone& phone, SimScreenSession& screen,
                                 const Localization& l10n, std::function<void()> quit,
                                 QWidget* parent)
    : QWidget(parent), phone_(phone), localization_(l10n), quit_(std::move(quit)) {
    setObjectName("demoPhoneWindow");
    setWindowTitle(qtText(l10n, L10nKey("demo.phone.title")));
    // Widgets and layouts created under this window are owned and deleted by it through Qt's
    // parent ownership.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);

    auto* hint = new QLabel(qtText(l10n, L10nKey("demo.phone.hint")), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    place_ = new QLabel(this);
    place_->setObjectName("phonePlace");
    QFont bold = place_->font();
    bold.setBold(true);
    place_->setFont(bold);
    layout->addWidget(place_);
    screen_ = new QLabel(this);
    screen_->setObjectName("screenState");
    layout->addWidget(screen_);

    // Each button carries a mnemonic (Alt and its underlined letter), so the
    // phone can be moved from the keyboard as well.
    auto* buttons = new QHBoxLayout;
    walkAway_ = new QPushButton(qtText(l10n, L10nKey("demo.phone.walk_away")), this);
    walkAway_->setObjectName("walkAway");
    comeBack_ = new QPushButton(qtText(l10n, L10nKey("demo.phone.come_back")), this);
    comeBack_->setObjectName("comeBack");
    // The bool answer is ignored: a refused move changes nothing, and an accepted one updates the
    // buttons through placeChanged.
    QObject::connect(walkAway_, &QPushButton::clicked, this, [this] { phone_.walkAway(); });
    QObject::connect(comeBack_, &QPushButton::clicked, this, [this] { phone_.comeBack(); });
    buttons->addWidget(walkAway_);
    buttons->addWidget(comeBack_);
    layout->addLayout(buttons);

    setMinimumWidth(320);
    setMaximumWidth(420);
    placeChanged_ = phone_.placeChanged.connect([this](DemoPhone::Place) { showPlace(); });
    lockChanged_ = screen.observeLockState([this](bool locked) { showScreen(locked); });
    showPlace();
    showScreen(screen.locked);
}

void DemoPhoneWindow::showPlace() {
    place_->setText(qtText(localization_, placeKey(phone_.place())));
    // Walk away is enabled at the desk or on the way back, and come back when away or leaving. So
    // in each of the four places exactly one button is enabled.
    walkAway_->setEnabled(phone_.canWalkAway());
    comeBack_->setEnabled(phone_.canComeBack());
}

void DemoPhoneWindow::showScreen(bool locked) {
    screen_->setText(qtText(localization_, locked ? L10nKey("demo.phone.screen.locked")
                                                  : L10nKey("demo.phone.screen.unlocked")));
}

void DemoPhoneWindow::closeEvent(QCloseEvent* event) {
    // The window stays while the quit asks for close protection; when the
    // quit goes through, the demo ends with it.
    if (!quit_) return QWidget::closeEvent(event);
    // Ignoring the event keeps the window open; quit_ alone decides whether the demo ends.
    event->ignore();
    quit_();
}

}  // namespace corvane
