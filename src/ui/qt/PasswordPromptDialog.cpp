/*
 * Builds a question dialog from an alert, with an icon, a title, a body, a masked field and two
 * buttons. Confirm copies the typed text into a SecretText, overwrites the temporary UTF-8 buffer,
 * clears the field and accepts the dialog. takePassword then hands that text over once.
 */
#include "ui/qt/PasswordPromptDialog.hpp"

#include <QByteArray>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <string_view>

namespace corvane {
namespace {

QLabel* textLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PasswordPromptDialog::PasswordPromptDialog(const Prompts::Alert& alert, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromStdString(alert.title));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    QLabel* title = textLabel(alert.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QLabel* body = textLabel(alert.body, this);
    // The body is at least the field's width plus 120, which is 360 pixels, so its text wraps at
    // about that width.
    body->setMinimumWidth(fieldSize.width() + 120);

    field_ = new QLineEdit(this);
    field_->setEchoMode(QLineEdit::Password);
    field_->setFixedSize(fieldSize);

    auto* buttons = new QDialogButtonBox(this);
    // Confirm does not accept directly; its click goes through confirmTyped, which stores the text
    // first.
    confirm_ =
        buttons->addButton(QString::fromStdString(alert.firstButton), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QString::fromStdString(alert.secondButton),
                                 QDialogButtonBox::RejectRole);
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, [this] { confirmTyped(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // However it ends, what was typed does not stay behind in the field.
    connect(this, &QDialog::finished, field_, &QLineEdit::clear);

    auto* grid = new QGridLayout(this);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The icon spans rows 0 to 2 in column 0, and the button box spans both columns in row 3.
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(title, 0, 1);
    grid->addWidget(body, 1, 1);
    grid->addWidget(field_, 2, 1, Qt::AlignLeft);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    field_->setFocus(Qt::OtherFocusReason);
}

void PasswordPromptDialog::confirmTyped() {
    QByteArray bytes = field_->text().toUtf8();
    typed_.emplace(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Overwrites the UTF-8 copy with zero bytes before it is released.
    bytes.fill('\0');
    field_->clear();
    accept();
}

std::optional<SecretText> PasswordPromptDialog::takePassword() {
    // A moved-from optional stays engaged, so reset is needed to make a second call return none.
    std::optional<SecretText> typed = std::move(typed_);
    typed_.reset();
    return typed;
}

}  // namespace corvane
