#include "platform/linux/ServiceOwner.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/linux/DBusCalls.hpp"

namespace corvane {

namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusDaemonPath = "/org/freedesktop/DBus";
constexpr const char* kNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";

}  // namespace

DBusClient::Match ServiceOwner::watch(std::function<void()> changed) {
    return {std::string("type='signal',sender='") + kBusDaemon + "',interface='" + kBusDaemon +
                "',member='NameOwnerChanged',arg0='" + name_ + "'",
            [this, changed = std::move(changed)](sdbus::Message& message) {
                if (take(message)) changed();
            }};
}

bool ServiceOwner::refresh(DBusClient& client) {
    owner_.clear();
    try {
        client.proxy(kBusDaemon, kBusDaemonPath)
            .callMethod("GetNameOwner")
            .onInterface(kBusDaemon)
            .withTimeout(dbus::kCallTimeout)
            .withArguments(name_)
            .storeResultsTo(owner_);
    } catch (const sdbus::Error& error) {
        owner_.clear();
        if (error.getName() != kNoOwner) throw;
    }
    return present();
}

bool ServiceOwner::sent(const sdbus::Message& message) const {
    return !owner_.empty() && message.getSender() == owner_;
}

bool ServiceOwner::take(sdbus::Message& message) {
    if (message.getSender() != kBusDaemon) return false;
    std::string name, oldOwner, newOwner;
    message >> name >> oldOwner >> newOwner;
    if (name != name_) return false;
    owner_ = std::move(newOwner);
    return true;
}

}  // namespace corvane
