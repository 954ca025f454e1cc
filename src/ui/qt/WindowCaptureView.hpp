#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace corvane {

// An empty widget of no size that tells its owner which top-level window
// hosts it, once it is in one: a screen built apart from its window learns
// the window it must pass as the veil's parent. Told again whenever it moves
// to another window; never told of no window.
class WindowCaptureView final : public QWidget {
  public:
    using Binding = std::function<void(QWidget* window)>;

    explicit WindowCaptureView(Binding binding, QWidget* parent = nullptr);

    // The window last told; empty once that window is gone.
    QWidget* captured() const { return captured_.data(); }

  protected:
    bool event(QEvent* event) override;

  private:
    void capture();

    Binding binding_;
    QPointer<QWidget> captured_;
};

}  // namespace corvane
