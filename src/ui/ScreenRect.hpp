#pragma once

namespace corvane {

// A rectangle in the desktop's coordinates (pixels, y downwards), so that
// window placement can be worked out and tested without a toolkit.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

}  // namespace corvane
