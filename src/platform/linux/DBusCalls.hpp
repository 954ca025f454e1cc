#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <string>

#include "platform/linux/DBusClient.hpp"

// Blocking calls made on a bus worker's thread, each bounded so that a peer
// that never answers holds the thread (and the other backends on it) only
// so long.

namespace corvane::dbus {

inline constexpr std::chrono::seconds kCallTimeout{5};
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The error as a completion carries it: its name and its message.
inline std::string errorText(const sdbus::Error& error) {
    if (error.getMessage().empty()) return error.getName();
    return error.getName() + ": " + error.getMessage();
}

// One property; throws sdbus::Error when it cannot be read or has another type.
template <typename T>
T property(DBusClient& client, const std::string& destination, const std::string& path,
           const std::string& interface, const std::string& name) {
    sdbus::Variant value;
    client.proxy(destination, path)
        .callMethod("Get")
        .onInterface(kPropertiesInterface)
        .withTimeout(kCallTimeout)
        .withArguments(interface, name)
        .storeResultsTo(value);
    if (!value.containsValueOfType<T>()) {
        throw sdbus::Error("org.freedesktop.DBus.Error.InvalidSignature",
                           name + " de " + path + " no tiene el tipo esperado");
    }
    return value.get<T>();
}

}  // namespace corvane::dbus
