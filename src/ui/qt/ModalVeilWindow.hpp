#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace corvane {

// The dimming layer a modal window's content is shown on: a frameless
// window of 55 % black over the parent window (as large as the parent, at
// least as large as the content, inside the screen), with the content
// centred on it. It stays above the parent and follows it when the parent
// moves or changes size, and it blocks the parent while it shows.
class ModalVeilWindow final : public QObject {
  public:
    static constexpr int veilAlpha = 140;  // 55 % of 255

    ModalVeilWindow() = default;
    ~ModalVeilWindow() override;
    ModalVeilWindow(const ModalVeilWindow&) = delete;
    ModalVeilWindow& operator=(const ModalVeilWindow&) = delete;

    // Shows `content` at `contentSize` over `parent` (none: over the middle
    // of the main screen), first hiding a veil this one shows. The veil
    // takes the content and deletes it when it goes; the content ends it by
    // closing itself (QWidget::close()).
    void show(QWidget* parent, QSize contentSize, QWidget* content);
    // Takes the veil and its content away; harmless when none shows.
    void hide();

    // The veil on screen; null when none shows.
    QWidget* window() const { return window_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void centreContent();

    QPointer<QWidget> window_;
    QPointer<QWidget> parent_;
    QPointer<QWidget> content_;
    QSize contentSize_;
};

}  // namespace corvane
