#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/KeyChord.hpp"

struct xkb_context;
struct xkb_keymap;

namespace corvane {

// A keyboard layout compiled by libxkbcommon, asked backwards: which key,
// at which level, produces a character. The levels searched are the ones a
// person reaches with Shift and the level-3 key (AltGr), in the layout's
// first group with nothing locked; keys of the main block win, then the
// fewest modifiers. Only key codes up to 255 are considered.
class XkbLayoutLookup {
  public:
    // XKB layout and variant names ("de", "nodeadkeys"); an empty variant is
    // the layout's default.
    struct Names {
        std::string layout;
        std::string variant;
    };

    // None when xkbcommon cannot build a keymap from these names.
    static std::unique_ptr<XkbLayoutLookup> compile(const Names& names);
    ~XkbLayoutLookup();
    XkbLayoutLookup(const XkbLayoutLookup&) = delete;
    XkbLayoutLookup& operator=(const XkbLayoutLookup&) = delete;

    // The chord in Linux input event codes (KEY_*).
    std::optional<KeyChord> find(char32_t character) const;

  private:
    XkbLayoutLookup(xkb_context* context, xkb_keymap* keymap);
    std::optional<KeyChord> findIn(char32_t character, std::uint32_t first,
                                   std::uint32_t last) const;

    xkb_context* context_;
    xkb_keymap* keymap_;
    // Each way of holding modifiers, fewest first, as xkb keycodes.
    std::vector<std::vector<std::uint32_t>> modifierSets_;
};

}  // namespace corvane
