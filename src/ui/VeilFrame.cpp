/*
 * Places the veil one axis at a time: veilFrame splits the parent and the screen into horizontal
 * and vertical spans, and veilSpan sizes and centres each of them on its own.
 */
#include "ui/VeilFrame.hpp"

#include <algorithm>

namespace corvane {
namespace {

constexpr ScreenRect kUnknownScreen{0, 0, 1200, 800};

// One axis: the length and the start of the veil along it.
struct Span {
    int start;
    int length;
};

Span veilSpan(int content, std::optional<Span> parent, Span screen) {
    const int length = std::min(std::max({content, parent ? parent->length : 0, 0}), screen.length);
    const Span around = parent.value_or(screen);
    // Example: content 300, parent {100, 500}, screen {0, 1200}. The length is max(300, 500) =
    // 500, within 1200. Centred is 100 + 0 = 100, and clamping into 0..700 keeps it at 100.
    const int centred = around.start + (around.length - length) / 2;
    return {std::clamp(centred, screen.start, screen.start + screen.length - length), length};
}

}  // namespace

ScreenRect veilFrame(const std::optional<ScreenRect>& parent,
                     const std::optional<ScreenRect>& screen, int contentWidth, int contentHeight) {
    const ScreenRect area = screen.value_or(kUnknownScreen);
    std::optional<Span> parentX;
    std::optional<Span> parentY;
    if (parent) {
        parentX = Span{parent->x, parent->width};
        parentY = Span{parent->y, parent->height};
    }
    const Span x = veilSpan(contentWidth, parentX, {area.x, std::max(area.width, 0)});
    const Span y = veilSpan(contentHeight, parentY, {area.y, std::max(area.height, 0)});
    return {x.start, y.start, x.length, y.length};
}

}  // namespace corvane
