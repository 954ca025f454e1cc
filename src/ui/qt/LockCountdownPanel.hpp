#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

// The floating window of the countdown before an automatic lock: a lock
// symbol, a title and the seconds line, white on a near-black rounded
// rectangle. Purely informative: it never takes the focus, lets every
// click through to what lies below and stays on top.
class LockCountdownPanel final : public QWidget {
  public:
    static constexpr QSize panelSize{240, 60};

    explicit LockCountdownPanel(const QString& title);

    void setSecondsText(const QString& text);
    QString titleText() const;
    QString secondsText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* title_;
    QLabel* seconds_;
};

}  // namespace corvane
