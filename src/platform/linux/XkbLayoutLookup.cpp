#include "platform/linux/XkbLayoutLookup.hpp"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <utility>

namespace corvane {

namespace {

// xkb keycodes are the kernel's input codes shifted by 8.
constexpr std::uint32_t kEvdevOffset = 8;

struct StateFree {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using StatePtr = std::unique_ptr<xkb_state, StateFree>;

bool plainSymbolIs(xkb_keymap* keymap, std::uint32_t code, xkb_keysym_t keysym) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    return count == 1 && syms[0] == keysym;
}

// The key whose plain level is `keysym`: the usual one when it does that,
// else the first that does (a layout may put it on a key no keyboard has).
std::optional<std::uint32_t> keyWithSymbol(xkb_keymap* keymap, xkb_keysym_t keysym,
                                           std::uint32_t usualEvdevCode) {
    if (plainSymbolIs(keymap, usualEvdevCode + kEvdevOffset, keysym)) {
        return usualEvdevCode + kEvdevOffset;
    }
    for (auto code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
         ++code) {
        if (plainSymbolIs(keymap, code, keysym)) return code;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<XkbLayoutLookup> XkbLayoutLookup::compile(const Names& names) {
    // The names come from the caller alone, never from XKB_DEFAULT_* here.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) return nullptr;
    const xkb_rule_names rules{.rules = "evdev",
                               .model = "pc105",
                               .layout = names.layout.c_str(),
                               .variant = names.variant.c_str(),
                               .options = nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<XkbLayoutLookup>(new XkbLayoutLookup(context, keymap));
}

XkbLayoutLookup::XkbLayoutLookup(xkb_context* context, xkb_keymap* keymap)
    : context_(context), keymap_(keymap) {
    const auto shift = keyWithSymbol(keymap, XKB_KEY_Shift_L, KEY_LEFTSHIFT);
    const auto levelThree = keyWithSymbol(keymap, XKB_KEY_ISO_Level3_Shift, KEY_RIGHTALT);
    modifierSets_.push_back({});
    if (shift) modifierSets_.push_back({*shift});
    if (levelThree) modifierSets_.push_back({*levelThree});
    if (shift && levelThree) modifierSets_.push_back({*shift, *levelThree});
}

XkbLayoutLookup::~XkbLayoutLookup() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::optional<KeyChord> XkbLayoutLookup::find(char32_t character) const {
    // The main block of a PC keyboard first, then the other keys a virtual
    // keyboard can press, so that "€" is AltGr+E rather than a multimedia
    // key some keymaps give it; past code 255 a key is not one a layout
    // places characters on.
    const std::pair<std::uint32_t, std::uint32_t> blocks[] = {{KEY_ESC, KEY_102ND},
                                                              {KEY_102ND + 1, 255}};
    for (const auto& [first, last] : blocks) {
        if (auto chord = findIn(character, first + kEvdevOffset, last + kEvdevOffset)) return chord;
    }
    return std::nullopt;
}

std::optional<KeyChord> XkbLayoutLookup::findIn(char32_t character, std::uint32_t first,
                                                std::uint32_t last) const {
    // Asks a fresh state with the modifier keys down, as the compositor's
    // own state will be when the virtual keyboard presses them.
    for (const auto& modifiers : modifierSets_) {
        StatePtr state(xkb_state_new(keymap_));
        if (!state) return std::nullopt;
        for (const auto code : modifiers) xkb_state_update_key(state.get(), code, XKB_KEY_DOWN);
        for (auto code = first; code <= last; ++code) {
            if (xkb_state_key_get_utf32(state.get(), code) != character) continue;
            KeyChord chord{.key = static_cast<std::uint16_t>(code - kEvdevOffset), .modifiers = {}};
            for (const auto modifier : modifiers) {
                chord.modifiers.push_back(static_cast<std::uint16_t>(modifier - kEvdevOffset));
            }
            return chord;
        }
    }
    return std::nullopt;
}

}  // namespace corvane
