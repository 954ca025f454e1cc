#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/DBusClient.hpp"
#include "platform/linux/DBusWorker.hpp"
#include "platform/linux/LockStateListener.hpp"
#include "platform/linux/ServiceOwner.hpp"

namespace sdbus {
class Message;
}  // namespace sdbus

namespace corvane {

// The desktop's screensaver interfaces on the session bus
// (org.freedesktop.ScreenSaver and org.gnome.ScreenSaver): whether each says
// it is active, and its ActiveChanged signals, heard only from the owner of
// its name.
//
// A screensaver is asked only while its name has an owner, so asking never
// starts one that is merely activatable.
class ScreenSaverWatch final : private DBusClient::Listener {
  public:
    using Answer = std::function<void(std::optional<bool> active)>;

    ScreenSaverWatch(DBusWorker& sessionBus, LockStateListener& listener);
    ~ScreenSaverWatch() override;
    ScreenSaverWatch(const ScreenSaverWatch&) = delete;
    ScreenSaverWatch& operator=(const ScreenSaverWatch&) = delete;

    // Main loop: whether any screensaver says it is active now (none when
    // none answers); the answer runs on the main loop.
    void readActive(Answer answer);

  private:
    struct Saver;
    static const std::vector<Saver>& savers();
    std::vector<DBusClient::Match> matches();

    void busConnected() override;
    void busUnavailable(const std::string& reason, bool lost) override;

    // --- D-Bus thread ---
    std::optional<bool> activeOf(const Saver& saver);
    void onOwnerChanged(const Saver& saver);
    void onActiveChanged(const Saver& saver, sdbus::Message& message);
    void report(const Saver& saver, std::optional<bool> active);

    LockStateListener& listener_;
    // By well-known name; each saver is heard only from its name's owner.
    std::map<std::string, ServiceOwner> owners_;

    // Last: it detaches before the state above goes.
    DBusClient bus_;
};

}  // namespace corvane
