/*
 * Draws the countdown panel itself. paintEvent() fills a translucent rounded rectangle with a
 * faint outline and paints the padlock in the left column. Two plain-text white labels sit in a
 * layout whose left margin leaves that column free. The window flags and attributes together keep
 * the panel out of focus and input, and after construction only setSecondsText() changes it.
 */
#include "ui/qt/LockCountdownPanel.hpp"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {
namespace {

// The alpha of 235 leaves the fill slightly see-through. WA_TranslucentBackground is what lets the
// rounded corners show what lies below.
constexpr QColor background{22, 22, 24, 235};
constexpr QColor outline{255, 255, 255, 70};
constexpr int cornerRadius = 12;
// The symbol's column on the left; the texts start after it.
constexpr int symbolColumn = 52;

QLabel* whiteLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// A padlock: the shackle as an arch over a rounded body, centred on `centre`.
void paintLockSymbol(QPainter& painter, QPointF centre) {
    // The body is 20 x 15 and starts 3 px above the centre. The shackle is 13 wide and rises to 13
    // px above the centre.
    const QRectF body(centre.x() - 10, centre.y() - 3, 20, 15);
    const QRectF shackle(centre.x() - 6.5, centre.y() - 13, 13, 18);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath arch;
    arch.moveTo(shackle.left(), body.top());
    arch.lineTo(shackle.left(), shackle.center().y());
    // Passing the width twice gives a 13 x 13 square, so the arc is a half circle swept from 180
    // to 0 degrees over the legs.
    arch.arcTo(shackle.left(), shackle.top(), shackle.width(), shackle.width(), 180, -180);
    arch.lineTo(shackle.right(), body.top());
    painter.drawPath(arch);
    // The body is filled after the arch, so it covers the flat ends of the legs.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, 3, 3);
}

}  // namespace

LockCountdownPanel::LockCountdownPanel(const QString& title)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                           Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(panelSize);

    QFont titleFont = font();
    titleFont.setWeight(QFont::DemiBold);
    title_ = whiteLabel(titleFont, this);
    title_->setText(title);
    // What the window list and screen readers call the panel.
    setWindowTitle(title);

    QFont secondsFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The figures use a fixed-width system font, 1.15 times the widget's own point size.
    secondsFont.setPointSizeF(font().pointSizeF() * 1.15);
    secondsFont.setBold(true);
    seconds_ = whiteLabel(secondsFont, this);

    auto* column = new QVBoxLayout(this);
    // The left margin equals symbolColumn, so the texts start just right of the symbol.
    column->setContentsMargins(symbolColumn, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(title_);
    column->addWidget(seconds_);
}

void LockCountdownPanel::setSecondsText(const QString& text) {
    seconds_->setText(text);
}

QString LockCountdownPanel::titleText() const {
    return title_->text();
}

QString LockCountdownPanel::secondsText() const {
    return seconds_->text();
}

void LockCountdownPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(background);
    // Insetting by half a pixel puts the 1 px outline on pixel centres, so its edges are not
    // clipped at the widget's border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
    // With the fixed 240 x 60 size the symbol centres at (28, 30).
    paintLockSymbol(painter, QPointF(symbolColumn / 2.0 + 2, height() / 2.0));
}

}  // namespace corvane
