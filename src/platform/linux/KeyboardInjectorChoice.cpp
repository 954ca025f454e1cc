#include "platform/linux/KeyboardInjectorChoice.hpp"

#include <unistd.h>

#include <chrono>

#include "platform/headless/NoKeyboardInjector.hpp"
#include "platform/linux/KeyboardLayoutSetting.hpp"
#include "platform/linux/UinputKeyboardInjector.hpp"
#include "platform/linux/UinputVirtualKeyboard.hpp"
#include "platform/linux/XTestKeyboardInjector.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {

using namespace std::chrono_literals;

// How long a new virtual keyboard is given to be noticed by the compositor.
constexpr Duration kDeviceSettle = 1s;
// How long a key remapped for one character keeps it after the last event.
constexpr Duration kRemapRestoreDelay = 250ms;

std::unique_ptr<KeyboardInjector> none(RunLoop& loop, const std::string& why) {
    logLine("Teclado: ninguno (" + why + ")");
    return std::make_unique<NoKeyboardInjector>(loop);
}

std::unique_ptr<KeyboardInjector> onWayland(RunLoop& loop, const KeyboardSession& session,
                                            const KeyboardInjectorChoice::Places& places) {
    const auto device = places.uinputDevice;
    if (::access(device.c_str(), W_OK) != 0) {
        return none(loop, "sesión Wayland sin permiso de escritura en " + device.string());
    }
    const auto setting = KeyboardLayoutSetting::find(session, places.keyboardDefaults);
    std::string layout = setting.names.layout;
    if (!setting.names.variant.empty()) layout += " (" + setting.names.variant + ")";
    auto lookup = XkbLayoutLookup::compile(setting.names);
    if (!lookup) {
        return none(loop, "sesión Wayland; la distribución " + layout + " de " + setting.source +
                              " no se puede cargar");
    }
    logLine("Teclado: uinput (distribución " + layout + ", de " + setting.source + "), Wayland");
    return std::make_unique<UinputKeyboardInjector>(loop, std::move(lookup), [device] {
        return UinputVirtualKeyboard::create(device, kDeviceSettle);
    });
}

}  // namespace

std::unique_ptr<KeyboardInjector> KeyboardInjectorChoice::make(RunLoop& loop,
                                                               const KeyboardSession& session,
                                                               const Places& places) {
    if (!session.waylandDisplay.empty() || session.sessionType == "wayland") {
        return onWayland(loop, session, places);
    }
    if (!session.display.empty()) {
        logLine("Teclado: XTest en " + session.display);
        return std::make_unique<XTestKeyboardInjector>(loop, session.display, kRemapRestoreDelay);
    }
    return none(loop, "ni pantalla X ni sesión Wayland");
}

}  // namespace corvane
