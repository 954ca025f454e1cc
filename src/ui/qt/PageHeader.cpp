/*
 * Lays out one row with a back button and a bold title set 15 % larger than the default font. The
 * button calls the given callback, and setTitle shows the text elided to fit 280 pixels.
 */
#include "ui/qt/PageHeader.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/qt/ElidedText.hpp"
#include "ui/qt/QtText.hpp"

namespace corvane {

PageHeader::PageHeader(const Localization& l10n, std::function<void()> back, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button =
        new QPushButton(QStringLiteral("‹ ") + qtText(l10n, L10nKey("mobiles.back")), this);
    button->setObjectName("back");
    // The callback is moved into the lambda; when it is empty, a click does nothing.
    QObject::connect(button, &QPushButton::clicked, this, [back = std::move(back)] {
        if (back) back();
    });
    layout->addWidget(button);
    title_->setObjectName("title");
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title_->setFont(bold);
    // Stretch factor 1 gives the title all the width the button does not take.
    layout->addWidget(title_, 1);
}

void PageHeader::setTitle(const std::string& title) {
    showElided(*title_, title, 280);
}

}  // namespace corvane
