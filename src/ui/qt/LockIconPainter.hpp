#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

#include "ui/LockIconColour.hpp"

namespace corvane {

// The tray's lock icon: a filled circle in the proximity colour with a white
// padlock over it. Drawn rather than loaded, so that no theme can swap the
// colours that carry the meaning, and pure: the same colour and size give
// the same pixels.
class LockIconPainter {
  public:
    static QColor colour(LockIconColour colour);
    // A square image of `size` pixels, transparent around the circle.
    static QImage paint(LockIconColour colour, int size);
    // The sizes trays ask for, each drawn at its own size rather than
    // scaled, so the small ones stay crisp.
    static QIcon icon(LockIconColour colour);
};

}  // namespace corvane
