#pragma once

#include <QKeySequence>

namespace corvane {

// The keys that quit: the platform theme's, else Ctrl+Q as on every Linux
// desktop (a theme without key bindings, like the offscreen one, has none).
inline QKeySequence quitKeys() {
    const QKeySequence themed(QKeySequence::Quit);
    return themed.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : themed;
}

}  // namespace corvane
