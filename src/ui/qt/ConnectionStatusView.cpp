/*
 * Builds the logged-in window as a stack of three pages, added in the order of Page: status, the
 * paired phone's detail, then the phone list. Because of that order a Page value casts straight to
 * a stack index. The constructor lays out labels made by row() and wires each button either to the
 * model or to a callback set later. It ends with refresh(), which rereads every field from the
 * model. refresh() also runs after a supervision click, whenever the followed lock menu's popover
 * state changes, and whenever outside code calls it. Both extra pages share the model's phones and
 * come back to status through one callback.
 */
#include "ui/qt/ConnectionStatusView.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/ConnectionViewModel.hpp"
#include "ui/LockMenuModel.hpp"
#include "ui/qt/ElidedText.hpp"
#include "ui/qt/PairedMobileDevicesList.hpp"
#include "ui/qt/PairedPhoneDetailView.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {
namespace {

// Shown for any value the model lacks: no RSSI reading, no auth check yet, or no paired phone id
// or name.
const QString kNone = QStringLiteral("—");
// Room for a phone's name before it is cut short.
constexpr int kNameWidth = 240;

}  // namespace

ConnectionStatusView::ConnectionStatusView(ConnectionViewModel& model, const Localization& l10n,
                                           QWidget* parent)
    : QWidget(parent), model_(model), l10n_(l10n), desktopPrompts_(l10n) {
    pages_ = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pages_);

    auto* statusPage = new QWidget(pages_);
    auto* layout = new QVBoxLayout(statusPage);

    auto* session = new QHBoxLayout;
    sessionLabel_ = new QLabel(qtText(l10n, L10nKey("connection.session_label")), this);
    session->addWidget(sessionLabel_);
    userName_ = row("userName");
    QFont bold = userName_->font();
    bold.setBold(true);
    userName_->setFont(bold);
    session->addWidget(userName_, 1);
    layout->addLayout(session);

    statusMessage_ = row("statusMessage");
    statusMessage_->setWordWrap(true);
    layout->addWidget(statusMessage_);

    auto* group = new QGroupBox(qtText(l10n, L10nKey("connection.groupbox.status")), this);
    auto* rows = new QFormLayout(group);
    presence_ = row("presence");
    rssi_ = row("rssi");
    authCheck_ = row("authCheck");
    registered_ = row("registered");
    bluetooth_ = row("bluetooth");
    rows->addRow(qtText(l10n, L10nKey("connection.row.presence")), presence_);
    rows->addRow(qtText(l10n, L10nKey("connection.row.rssi")), rssi_);
    rows->addRow(qtText(l10n, L10nKey("connection.row.auth_check")), authCheck_);
    rows->addRow(qtText(l10n, L10nKey("connection.row.mac_registered")), registered_);
    rows->addRow(qtText(l10n, L10nKey("connection.row.paired_phone")), pairedPhoneRow());
    rows->addRow(bluetooth_);
    layout->addWidget(group);

    supervision_ = new QCheckBox(this);
    supervision_->setObjectName("supervision");
    // Shows the account's setting, not the click: switching off may need
    // the password and the field follows only when it went through.
    QObject::connect(supervision_, &QCheckBox::clicked, this, [this] {
        // The click has already flipped the box, so refresh() first sets it back to the model's
        // value. Only then does toggleSupervision() run, so a refused or password-gated toggle
        // leaves the box as the account has it.
        refresh();
        model_.toggleSupervision();
    });
    layout->addWidget(supervision_);

    auto* buttons = new QHBoxLayout;
    settings_ = new QPushButton(qtText(l10n, L10nKey("connection.button.settings")), this);
    settings_->setObjectName("settings");
    settings_->setEnabled(false);
    calibrate_ = new QPushButton(qtText(l10n, L10nKey("connection.button.calibrate")), this);
    calibrate_->setObjectName("calibrate");
    calibrate_->setEnabled(false);
    auto* logout = new QPushButton(qtText(l10n, L10nKey("connection.button.logout")), this);
    logout->setObjectName("logout");
    QObject::connect(settings_, &QPushButton::clicked, this, [this] {
        if (openSettings_) openSettings_();
    });
    QObject::connect(calibrate_, &QPushButton::clicked, this, [this] {
        if (openCalibration_) openCalibration_();
    });
    QObject::connect(logout, &QPushButton::clicked, this, [this] { model_.logout(); });
    auto* phones = new QPushButton(qtText(l10n, L10nKey("connection.button.phones")), this);
    phones->setObjectName("phones");
    QObject::connect(phones, &QPushButton::clicked, this, [this] { showPage(Page::phones); });
    buttons->addWidget(settings_);
    buttons->addWidget(calibrate_);
    buttons->addWidget(phones);
    buttons->addStretch(1);
    buttons->addWidget(logout);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // One callback serves both extra pages, so each returns to the status page the same way.
    const auto back = [this] { showPage(Page::status); };
    phoneDetail_ = new PairedPhoneDetailView(model_.phones(), l10n, systemClock_, back, pages_);
    phones_ = new PairedMobileDevicesList(model_.phones(), l10n, desktopPrompts_, back, pages_);
    // The order here must match Page: showPage() and page() cast between the enum and these
    // indices.
    for (QWidget* page :
         {statusPage, static_cast<QWidget*>(phoneDetail_), static_cast<QWidget*>(phones_)}) {
        pages_->addWidget(page);
    }
    // lockMenu_ is still null at this point, so the paired phone row shows the phone's id until
    // followPairedPhone() is called.
    refresh();
}

QLabel* ConnectionStatusView::row(const char* name) {
    auto* label = new QLabel(this);
    // The object name lets findChild() reach the label by the name passed in.
    label->setObjectName(name);
    // Names come from the service and the phone: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The phone's name with a link-like button to its details beside it.
QWidget* ConnectionStatusView::pairedPhoneRow() {
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    pairedPhone_ = row("pairedPhone");
    // Lets the shown name or id be selected with the mouse.
    pairedPhone_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pairedPhone_);
    openPhoneDetail_ = new QPushButton(qtText(l10n_, L10nKey("phonedetail.open")), line);
    openPhoneDetail_->setObjectName("pairedPhone.open");
    openPhoneDetail_->setToolTip(qtText(l10n_, L10nKey("phonedetail.open_tooltip")));
    openPhoneDetail_->setFlat(true);
    openPhoneDetail_->setCursor(Qt::PointingHandCursor);
    QFont link = openPhoneDetail_->font();
    link.setUnderline(true);
    openPhoneDetail_->setFont(link);
    // The flat button takes the palette's link colour for its text, so together with the underline
    // it reads as a link.
    QPalette palette = openPhoneDetail_->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    openPhoneDetail_->setPalette(palette);
    QObject::connect(openPhoneDetail_, &QPushButton::clicked, this,
                     [this] { showPage(Page::phoneDetail); });
    layout->addWidget(openPhoneDetail_);
    layout->addStretch(1);
    return line;
}

void ConnectionStatusView::setPrompts(Prompts& prompts) {
    // Only the phone list asks questions, so the prompts go to it alone.
    phones_->setPrompts(prompts);
}

void ConnectionStatusView::setClock(const Clock& clock) {
    phoneDetail_->setClock(clock);
    // Redraws at once, so the ages shown are counted from the new clock.
    phoneDetail_->refresh();
}

void ConnectionStatusView::showPage(Page page) {
    // Both extra pages reload the account's phones. Going back to the status page reloads nothing.
    if (page != Page::status) model_.phones().load();
    if (page == Page::phoneDetail) phoneDetail_->refresh();  // ages count from now
    pages_->setCurrentIndex(static_cast<int>(page));
}

ConnectionStatusView::Page ConnectionStatusView::page() const {
    return static_cast<Page>(pages_->currentIndex());
}

void ConnectionStatusView::setOpenSettings(std::function<void()> open) {
    openSettings_ = std::move(open);
    // The button is enabled exactly when the function is non-empty, so passing an empty function
    // disables it again.
    settings_->setEnabled(static_cast<bool>(openSettings_));
}

void ConnectionStatusView::setOpenCalibration(std::function<void()> open) {
    openCalibration_ = std::move(open);
    calibrate_->setEnabled(static_cast<bool>(openCalibration_));
}

void ConnectionStatusView::followPairedPhone(LockMenuModel& lockMenu) {
    // Kept as a raw pointer and read on every refresh(), so the menu model must outlive this view.
    lockMenu_ = &lockMenu;
    // The popover's state changes whenever the looked-up phone does.
    phoneChanged_ = lockMenu.popoverState().changed.connect([this] { refresh(); });
    refresh();
}

void ConnectionStatusView::refresh() {
    const auto yesNo = [this](bool value) {
        return qtText(l10n_,
                      value ? L10nKey("connection.value.yes") : L10nKey("connection.value.no"));
    };
    userName_->setText(QString::fromStdString(model_.userName()));
    // The name arrives with a login; a session restored at launch has none
    // to show, and a label naming nobody reads as a fault.
    sessionLabel_->setHidden(model_.userName().empty());
    userName_->setHidden(model_.userName().empty());
    statusMessage_->setText(QString::fromStdString(model_.statusMessage()));
    statusMessage_->setHidden(model_.statusMessage().empty());
    presence_->setText(qtText(l10n_, displayKey(model_.proximityState())));
    const auto rssi = model_.currentRSSI();
    // %.0f rounds to whole dBm: -67.4 shows as "-67 dBm" and -67.6 as "-68 dBm".
    rssi_->setText(rssi ? QString::asprintf("%.0f dBm", *rssi) : kNone);
    const auto checked = model_.lastAuthCheckPassed();
    // No check yet shows the dash; otherwise the result shows as yes or no.
    authCheck_->setText(checked ? yesNo(*checked) : kNone);
    registered_->setText(yesNo(model_.isRegistered()));
    const auto& phone = model_.pairedPeripheralUUID();
    // A name is known only after followPairedPhone() and only while the lock menu has a paired
    // mobile.
    const auto* known =
        lockMenu_ && lockMenu_->pairedMobile() ? &*lockMenu_->pairedMobile() : nullptr;
    // The row prefers the account's name for the phone, then the non-empty id, then the dash.
    if (known)
        showElided(*pairedPhone_, known->displayName(), kNameWidth);
    else
        showElided(*pairedPhone_, phone && !phone->empty() ? *phone : kNone.toStdString(),
                   kNameWidth);
    // The detail link appears only when there is a phone to open: a known one or a non-empty id.
    openPhoneDetail_->setVisible(known || (phone && !phone->empty()));
    // The other pages belong to the session that opened them.
    if (!model_.isLoggedIn()) pages_->setCurrentIndex(static_cast<int>(Page::status));
    bluetooth_->setText(qtText(l10n_, model_.isBluetoothOn()
                                          ? L10nKey("connection.bluetooth.on")
                                          : L10nKey("connection.bluetooth.off")));
    const bool on = model_.supervisionEnabled();
    // Keeps setChecked() below from emitting toggled or stateChanged. The blocker lifts when
    // refresh() returns.
    const QSignalBlocker hold(supervision_);
    supervision_->setChecked(on);
    supervision_->setText(
        qtText(l10n_, on ? L10nKey("supervision.label.on") : L10nKey("supervision.label.off")));
    supervision_->setToolTip(
        qtText(l10n_, on ? L10nKey("supervision.on.tooltip") : L10nKey("supervision.off.tooltip")));
}

}  // namespace corvane
