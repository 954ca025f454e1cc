#include "ui/qt/ModalVeilWindow.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <optional>

#include "ui/VeilFrame.hpp"

namespace corvane {
namespace {

// The veil itself: black at 55 %, whatever the style says.
class VeilSurface final : public QWidget {
  public:
    explicit VeilSurface(QWidget* parent)
        : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowModality(Qt::WindowModal);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, ModalVeilWindow::veilAlpha));
    }
};

ScreenRect screenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

QRect qRect(const ScreenRect& r) {
    return {r.x, r.y, r.width, r.height};
}

}  // namespace

ModalVeilWindow::~ModalVeilWindow() {
    delete window_.data();
}

void ModalVeilWindow::show(QWidget* parent, QSize contentSize, QWidget* content) {
    hide();
    parent_ = parent;
    contentSize_ = contentSize;
    window_ = new VeilSurface(parent);
    content_ = content;
    if (content) {
        content->setParent(window_);
        // The content is a card on the veil: its own background, not the dimmed one.
        content->setAutoFillBackground(true);
        content->installEventFilter(this);
    }
    if (parent) parent->installEventFilter(this);
    place();
    if (content) content->show();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ModalVeilWindow::hide() {
    if (parent_) parent_->removeEventFilter(this);
    parent_ = nullptr;
    content_ = nullptr;
    if (!window_) return;
    window_->hide();
    // Later: the content that asked to close may still be on the stack.
    window_->deleteLater();
    window_ = nullptr;
}

bool ModalVeilWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Close) {
        hide();
    } else if (watched == content_ && event->type() == QEvent::Resize) {
        centreContent();
    } else if (watched == parent_ &&
               (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        place();
    }
    return false;
}

void ModalVeilWindow::place() {
    if (!window_) return;
    const QScreen* screen = parent_ ? parent_->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    std::optional<ScreenRect> area;
    if (screen) area = screenRect(screen->availableGeometry());
    std::optional<ScreenRect> over;
    if (parent_) over = screenRect(parent_->frameGeometry());
    const QRect frame = qRect(veilFrame(over, area, contentSize_.width(), contentSize_.height()));
    window_->setGeometry(frame);
    if (content_) {
        content_->resize(contentSize_.boundedTo(frame.size()));
        centreContent();
    }
}

// A content with a size of its own (a fixed layout, a line that appears)
// keeps it, and stays centred on whatever size it takes.
void ModalVeilWindow::centreContent() {
    if (!window_ || !content_) return;
    const QSize taken = content_->size();
    content_->move((window_->width() - taken.width()) / 2,
                   (window_->height() - taken.height()) / 2);
}

}  // namespace corvane
