#pragma once

#include <functional>
#include <string>

#include "platform/linux/DBusClient.hpp"

namespace sdbus {
class Message;
}  // namespace sdbus

namespace corvane {

// Which connection owns a service's well-known name on a bus, so that only
// that connection's signals are believed.
//
// A match rule's sender='<well-known name>' is honoured by the bus daemon
// for broadcasts only: any process on the bus may send a signal straight to
// our connection, and sd-bus cannot check a well-known sender locally, so it
// delivers it. A signal's sender is always a unique name, so it is compared
// with the owner learnt from the bus daemon itself: asked on each connection
// (refresh) and kept current from NameOwnerChanged, itself believed only
// when the daemon sent it.
//
// Worker thread only. Not movable: its match refers to it.
class ServiceOwner {
  public:
    explicit ServiceOwner(std::string name) : name_(std::move(name)) {}
    ServiceOwner(const ServiceOwner&) = delete;
    ServiceOwner& operator=(const ServiceOwner&) = delete;

    const std::string& name() const { return name_; }
    // The owner's unique name; empty while the name has none or it is not known.
    const std::string& owner() const { return owner_; }
    bool present() const { return !owner_.empty(); }

    // The match that keeps the owner current; `changed` runs after each
    // change the bus daemon reports, the new owner already taken.
    DBusClient::Match watch(std::function<void()> changed);
    // Asks the bus daemon who owns the name now; whether anyone does.
    // Throws sdbus::Error (the owner then unknown) when it cannot be asked.
    bool refresh(DBusClient& client);
    // The connection went: nobody is believed until the next refresh.
    void forget() { owner_.clear(); }

    // Whether the current owner sent `message`; nobody did while there is none.
    bool sent(const sdbus::Message& message) const;

  private:
    // Takes a NameOwnerChanged; whether it was the bus daemon's, about this name.
    bool take(sdbus::Message& message);

    const std::string name_;
    std::string owner_;
};

}  // namespace corvane
