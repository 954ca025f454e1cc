#include "platform/linux/XTestTyping.hpp"

// clang-format off
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/linux/ChordPlan.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

// Xlib's default answer to a protocol error ends the process; this one only
// notes it, for the next sync to report. Only the typing backends use Xlib
// in this process.
std::atomic<bool> protocolErrorSeen{false};

int noteProtocolError(Display*, XErrorEvent*) {
    protocolErrorSeen = true;
    return 0;
}

void installErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(noteProtocolError); });
}

template <typename T>
struct XFreeDeleter {
    void operator()(T* p) const { XFree(p); }
};

}  // namespace

XTestTyping::XTestTyping(Display* display, Duration restoreDelay)
    : display_(display), restoreDelay_(restoreDelay) {
    installErrorHandler();
}

void XTestTyping::readKeyboard() {
    XDisplayKeycodes(display_, &minKeycode_, &maxKeycode_);
    const int count = maxKeycode_ - minKeycode_ + 1;
    int perKey = 0;
    std::unique_ptr<KeySym, XFreeDeleter<KeySym>> symbols(
        XGetKeyboardMapping(display_, static_cast<KeyCode>(minKeycode_), count, &perKey));
    for (int i = 0; symbols && i < count; ++i) {
        bool empty = true;
        for (int level = 0; level < perKey; ++level) {
            if (symbols.get()[i * perKey + level] != NoSymbol) empty = false;
        }
        if (empty) spareKeys_.push_back(static_cast<std::uint16_t>(minKeycode_ + i));
    }

    const auto shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
    const auto levelThreeKey = XKeysymToKeycode(display_, XK_ISO_Level3_Shift);
    returnKey_ = XKeysymToKeycode(display_, XK_Return);
    // The modifier bit the level-3 key sets is whatever the modifier map
    // gives it (Mod5 on most keymaps).
    unsigned levelThreeMask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                const auto code = map->modifiermap[modifier * map->max_keypermod + k];
                if (code != 0 && code == levelThreeKey) levelThreeMask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }
    modifierSets_ = {Modifiers{}};
    if (shiftKey != 0) modifierSets_.push_back({ShiftMask, {shiftKey}});
    if (levelThreeMask != 0) modifierSets_.push_back({levelThreeMask, {levelThreeKey}});
    if (shiftKey != 0 && levelThreeMask != 0) {
        modifierSets_.push_back({ShiftMask | levelThreeMask, {shiftKey, levelThreeKey}});
    }

    // A lock the user left on (Caps Lock, Num Lock) and the current group
    // shape what a key gives; the lookups below see them as the client will.
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success) {
        lookupState_ = XkbBuildCoreState(state.locked_mods, state.group);
    }
}

std::optional<KeyChord> XTestTyping::find(char32_t character) {
    for (const auto& modifiers : modifierSets_) {
        for (int code = minKeycode_; code <= maxKeycode_; ++code) {
            unsigned consumed = 0;
            KeySym keysym = NoSymbol;
            if (!XkbLookupKeySym(display_, static_cast<KeyCode>(code),
                                 lookupState_ | modifiers.mask, &consumed, &keysym) ||
                keysym == NoSymbol) {
                continue;
            }
            if (xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym)) != character) continue;
            return KeyChord{.key = static_cast<std::uint16_t>(code), .modifiers = modifiers.keys};
        }
    }
    return std::nullopt;
}

std::optional<KeyChord> XTestTyping::borrowSpareKey(char32_t character) {
    if (auto found = borrowed_.find(character); found != borrowed_.end()) {
        return KeyChord{.key = found->second, .modifiers = {}};
    }
    if (spareKeys_.empty()) return std::nullopt;
    const auto code = spareKeys_.back();
    spareKeys_.pop_back();
    borrowed_[character] = code;
    return KeyChord{.key = code, .modifiers = {}};
}

void XTestTyping::restoreSpareKeys() {
    KeySym none = NoSymbol;
    for (const auto& [character, code] : borrowed_) {
        XChangeKeyboardMapping(display_, code, 1, &none, 1);
    }
    borrowed_.clear();
}

bool XTestTyping::sync() {
    XSync(display_, False);
    return !protocolErrorSeen.exchange(false);
}

KeyboardInjector::Outcome XTestTyping::type(const std::vector<KeyStroke>& strokes) {
    protocolErrorSeen = false;
    readKeyboard();
    const auto plan = ChordPlan::make(
        strokes,
        [this](char32_t c) {
            auto chord = find(c);
            return chord ? chord : borrowSpareKey(c);
        },
        returnKey_);
    if (!plan.complete() || returnKey_ == 0) {
        borrowed_.clear();
        logLine(plan.complete()
                    ? "Teclado: el teclado de X no tiene tecla Intro; no se escribe nada"
                    : plan.unmappableLine());
        return KeyboardInjector::Outcome::unmappable;
    }
    for (const auto& [character, code] : borrowed_) {
        // One symbol alone: a key of one level, whatever modifiers are held.
        KeySym keysym = xkb_utf32_to_keysym(character);
        XChangeKeyboardMapping(display_, code, 1, &keysym, 1);
    }
    bool ok = sync();
    if (ok) {
        plan.play([this](std::uint16_t code, bool down) {
            XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        });
        ok = sync();
    }
    if (!borrowed_.empty()) {
        std::this_thread::sleep_for(restoreDelay_);
        restoreSpareKeys();
        ok = sync() && ok;
    }
    return ok ? KeyboardInjector::Outcome::typed : KeyboardInjector::Outcome::failed;
}

}  // namespace corvane
