/*
 * Shows the paired phone's name and figures, formatted by PhoneDetail::of against the clock's wall
 * time read at each refresh. refresh runs at construction and on each changed signal from the
 * model. With no paired phone, the view shows the generic title, hides the figures, the age line
 * and the hint, and shows a loading or a "none" message.
 */
#include "ui/qt/PairedPhoneDetailView.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "support/Clock.hpp"
#include "ui/PairedMobileDevicesListModel.hpp"
#include "ui/PhoneDetail.hpp"
#include "ui/qt/PageHeader.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

namespace {

QLabel* plainLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Everything here comes from the phone: never read it as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PairedPhoneDetailView::PairedPhoneDetailView(PairedMobileDevicesListModel& phones,
                                             const Localization& l10n, const Clock& clock,
                                             std::function<void()> back, QWidget* parent)
    : QWidget(parent), phones_(phones), l10n_(l10n), clock_(&clock) {
    setObjectName("phoneDetail");
    auto* layout = new QVBoxLayout(this);
    header_ = new PageHeader(l10n, std::move(back), this);
    layout->addWidget(header_);

    figures_ = new QWidget(this);
    auto* rows = new QFormLayout(figures_);
    rows->setContentsMargins(0, 0, 0, 0);
    battery_ = plainLabel("battery", figures_);
    appVersion_ = plainLabel("appVersion", figures_);
    systemVersion_ = plainLabel("systemVersion", figures_);
    rows->addRow(qtText(l10n, L10nKey("phonedetail.battery")), battery_);
    rows->addRow(qtText(l10n, L10nKey("phonedetail.app_version")), appVersion_);
    rows->addRow(qtText(l10n, L10nKey("phonedetail.system_version")), systemVersion_);
    layout->addWidget(figures_);

    updated_ = plainLabel("updated", this);
    layout->addWidget(updated_);
    staleHint_ = plainLabel("staleHint", this);
    staleHint_->setWordWrap(true);
    layout->addWidget(staleHint_);
    none_ = plainLabel("none", this);
    none_->setWordWrap(true);
    layout->addWidget(none_);
    layout->addStretch(1);

    // Each model change rebuilds the view from pairedMobile().
    changed_ = phones_.changed.connect([this] { refresh(); });
    refresh();
}

void PairedPhoneDetailView::refresh() {
    const auto phone = phones_.pairedMobile();
    // The figures block is hidden as a whole whenever no paired phone is known.
    figures_->setVisible(phone.has_value());
    if (!phone) {
        header_->setTitle(l10n_.text(L10nKey("phonedetail.title")));
        updated_->hide();
        staleHint_->hide();
        // While the model is loading, the message says so instead of claiming there is no phone.
        none_->setText(qtText(
            l10n_, phones_.loading() ? L10nKey("mobiles.loading") : L10nKey("phonedetail.none")));
        none_->show();
        return;
    }
    none_->hide();
    // Every displayed string comes from PhoneDetail::of; the view only copies them into labels.
    const auto detail = PhoneDetail::of(*phone, l10n_, clock_->wallNow());
    header_->setTitle(detail.name);
    battery_->setText(QString::fromStdString(detail.battery));
    appVersion_->setText(QString::fromStdString(detail.appVersion));
    systemVersion_->setText(QString::fromStdString(detail.systemVersion));
    // value_or("") clears any earlier text when the value is absent, and the next line hides the
    // label; the stale hint below works the same way.
    updated_->setText(QString::fromStdString(detail.updated.value_or("")));
    updated_->setVisible(detail.updated.has_value());
    staleHint_->setText(QString::fromStdString(detail.staleHint.value_or("")));
    staleHint_->setVisible(detail.staleHint.has_value());
}

}  // namespace corvane
