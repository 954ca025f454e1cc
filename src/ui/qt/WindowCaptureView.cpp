#include "ui/qt/WindowCaptureView.hpp"

#include <QEvent>
#include <QTimer>

namespace corvane {

WindowCaptureView::WindowCaptureView(Binding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    capture();
}

bool WindowCaptureView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) capture();
    return QWidget::event(event);
}

// After the current pass, as the layout that holds the view may still be
// moving it into its window.
void WindowCaptureView::capture() {
    QTimer::singleShot(0, this, [this] {
        QWidget* host = window();
        // Until it has a parent the view is a window of its own, not a host.
        if (host == this || host == captured_.data()) return;
        captured_ = host;
        if (binding_) binding_(host);
    });
}

}  // namespace corvane
