#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <optional>
#include <string>

namespace corvane {

// Properties as D-Bus hands them over: by name (a{sv}), and by interface
// for a whole object (a{sa{sv}}, GetManagedObjects and InterfacesAdded).
using DBusPropertyMap = std::map<std::string, sdbus::Variant>;
using DBusInterfaceMap = std::map<std::string, DBusPropertyMap>;

inline constexpr const char* kDBusProperties = "org.freedesktop.DBus.Properties";
inline constexpr const char* kDBusObjectManager = "org.freedesktop.DBus.ObjectManager";

// The property `name` when it is there and of type T; none otherwise, so
// that a peer sending the wrong type reads like one sending nothing.
template <typename T>
std::optional<T> dbusProperty(const DBusPropertyMap& properties, const char* name) {
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.containsValueOfType<T>()) return std::nullopt;
    return found->second.get<T>();
}

}  // namespace corvane
