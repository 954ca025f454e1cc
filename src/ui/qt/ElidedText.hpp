#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <string>

namespace corvane {

// Shows `text` on `label` in the label's current font, cut short with an
// ellipsis past `width` pixels and then whole in the tooltip. For names a
// phone chose itself, up to a few hundred characters: the window must not
// grow to fit them.
inline void showElided(QLabel& label, const std::string& text, int width) {
    const QString full = QString::fromStdString(text);
    const QString shown = QFontMetrics(label.font()).elidedText(full, Qt::ElideRight, width);
    label.setText(shown);
    label.setToolTip(shown == full ? QString() : full);
}

}  // namespace corvane
