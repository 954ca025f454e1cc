/*
 * Shows the model's phones, one row each. The rows are rebuilt only when the model's list differs
 * from shown_; otherwise the existing rows are updated in place. refresh runs once at construction
 * and on each changed signal from the model. On every pass, row widgets are found again by object
 * name. A row's buttons call the model's useThis, or remove after a confirm prompt.
 */
#include "ui/qt/PairedMobileDevicesList.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Prompts.hpp"
#include "ui/PairedMobileDevicesListModel.hpp"
#include "ui/qt/ElidedText.hpp"
#include "ui/qt/PageHeader.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

namespace {

// Plain-text label used for phone names and for the status and error lines.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names come from the phones: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PairedMobileDevicesList::PairedMobileDevicesList(PairedMobileDevicesListModel& model,
                                                 const Localization& l10n, Prompts& prompts,
                                                 std::function<void()> back, QWidget* parent)
    : QWidget(parent), model_(model), l10n_(l10n), prompts_(&prompts) {
    setObjectName("mobiles");
    auto* layout = new QVBoxLayout(this);
    auto* header = new PageHeader(l10n, std::move(back), this);
    header->setTitle(l10n.text(L10nKey("mobiles.title")));
    layout->addWidget(header);

    // This layout holds the one current rows_ container; each rebuild adds a fresh one here.
    rowsLayout_ = new QVBoxLayout;
    layout->addLayout(rowsLayout_);
    status_ = plainLabel(QString(), this);
    status_->setObjectName("mobiles.status");
    status_->setWordWrap(true);
    layout->addWidget(status_);
    error_ = plainLabel(QString(), this);
    error_->setObjectName("mobiles.error");
    error_->setWordWrap(true);
    layout->addWidget(error_);
    layout->addStretch(1);

    // The subscription is kept in changed_ so that every model change runs refresh.
    changed_ = model_.changed.connect([this] { refresh(); });
    refresh();
}

QWidget* PairedMobileDevicesList::makeRow(const PairedMobileDevice& phone) {
    auto* row = new QWidget(rows_);
    // The id in the object name is how refresh finds the row again, so ids must differ between
    // phones.
    row->setObjectName(QStringLiteral("mobile.%1").arg(phone.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    auto* name = plainLabel(QString(), row);
    name->setObjectName("name");
    line->addWidget(name, 1);
    auto* busy = plainLabel(qtText(l10n_, L10nKey("mobiles.working")), row);
    busy->setObjectName("busy");
    line->addWidget(busy);
    auto* useThis = new QPushButton(row);
    useThis->setObjectName("useThis");
    line->addWidget(useThis);
    auto* remove = new QPushButton(qtText(l10n_, L10nKey("mobiles.delete")), row);
    remove->setObjectName("delete");
    line->addWidget(remove);

    // The id is copied, and the remove lambda captures phone by value, so neither lambda depends
    // on the loop's reference.
    const std::int64_t id = phone.id;
    QObject::connect(useThis, &QPushButton::clicked, this, [this, id] { model_.useThis(id); });
    QObject::connect(remove, &QPushButton::clicked, this, [this, phone] { confirmDelete(phone); });
    return row;
}

void PairedMobileDevicesList::confirmDelete(const PairedMobileDevice& phone) {
    // The question is modal: the list may load again meanwhile, and the
    // model then ignores a phone that has gone.
    if (prompts_->confirm(model_.deleteQuestion(phone))) model_.remove(phone.id);
}

void PairedMobileDevicesList::refresh() {
    // Rebuild on the first call, when rows_ is still null, or when the model's list no longer
    // equals the list last shown.
    if (!rows_ || model_.mobiles() != shown_) {
        // Retired rather than deleted: a click on one of its buttons may be
        // what got here.
        if (rows_) {
            rows_->hide();
            // Detaching the old container keeps findChild from seeing its rows; deleteLater
            // destroys it once control is back in the event loop.
            rows_->setParent(nullptr);
            rows_->deleteLater();
        }
        rows_ = new QWidget(this);
        auto* rows = new QVBoxLayout(rows_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        shown_ = model_.mobiles();
        for (const auto& phone : shown_) rows->addWidget(makeRow(phone));
        rowsLayout_->addWidget(rows_);
        // A layout shows a new child only on the next turn of the event
        // loop; the rows belong on screen at once.
        rows_->show();
    }

    // A falsy working enables every button. For example, if working is 7, row "mobile.7" shows its
    // busy mark and every useThis and delete button is disabled.
    const auto working = model_.workingId();
    for (const auto& phone : shown_) {
        // The row exists because rows_ was built from this same shown_ list.
        auto* row = rows_->findChild<QWidget*>(QStringLiteral("mobile.%1").arg(phone.id));
        const bool paired = model_.isPaired(phone);
        auto* name = row->findChild<QLabel*>("name");
        QFont font = name->font();
        font.setBold(paired);
        name->setFont(font);
        showElided(*name, phone.displayName(), 220);
        row->findChild<QLabel*>("busy")->setVisible(working == phone.id);
        auto* useThis = row->findChild<QPushButton*>("useThis");
        useThis->setText(
            qtText(l10n_, paired ? L10nKey("mobiles.in_use") : L10nKey("mobiles.use_this")));
        // Enabled only for a phone that is not the paired one, and only while no change is on its
        // way.
        useThis->setEnabled(!paired && !working);
        row->findChild<QPushButton*>("delete")->setEnabled(!working);
    }

    // The loading line appears only while the list is empty; a reload over rows already shown
    // leaves the status empty.
    if (model_.loading() && shown_.empty())
        status_->setText(qtText(l10n_, L10nKey("mobiles.loading")));
    else if (shown_.empty())
        status_->setText(qtText(l10n_, L10nKey("mobiles.empty")));
    else
        status_->clear();
    // An empty status line is hidden so it takes no space.
    status_->setHidden(status_->text().isEmpty());
    error_->setText(QString::fromStdString(model_.errorText()));
    error_->setHidden(model_.errorText().empty());
}

}  // namespace corvane
