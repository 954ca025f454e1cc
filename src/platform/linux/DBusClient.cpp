#include "platform/linux/DBusClient.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include "support/Log.hpp"

namespace corvane {

DBusClient::DBusClient(DBusWorker& worker, Listener& listener, std::vector<Match> matches)
    : worker_(worker), listener_(listener), matches_(std::move(matches)) {}

DBusClient::~DBusClient() {
    detach();
}

void DBusClient::attach() {
    if (attached_) return;
    alive_ = std::make_shared<bool>(true);
    attached_ = true;
    worker_.startThread();
    worker_.enqueue(this, [this] { worker_.attach(*this); });
}

void DBusClient::detach(std::function<void()> last) {
    if (!attached_) return;
    attached_ = false;
    worker_.detach(*this, std::move(last));
    // Only now: the worker thread may have been posting until detach returned.
    alive_.reset();
}

void DBusClient::toBus(std::function<void()> work) {
    if (attached_) worker_.enqueue(this, std::move(work));
}

void DBusClient::toMain(std::function<void()> work) {
    worker_.loop().post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

sdbus::IProxy& DBusClient::proxy(const std::string& destination, const std::string& path) {
    if (connection_ == nullptr) {
        throw sdbus::Error("org.freedesktop.DBus.Error.Disconnected",
                           "sin conexión con el " + worker_.describe());
    }
    auto& slot = proxies_[{destination, path}];
    if (!slot) slot = sdbus::createProxy(*connection_, destination, path);
    return *slot;
}

void DBusClient::dropProxies() {
    proxies_.clear();
}

void DBusClient::opened(sdbus::IConnection& connection) {
    connection_ = &connection;
    for (const Match& match : matches_) {
        try {
            slots_.push_back(
                connection.addMatch(match.rule, [this, &match](sdbus::Message& message) {
                    worker_.guarded([&] { match.handler(message); });
                }));
        } catch (const sdbus::Error& error) {
            logLine("DBusWorker (" + worker_.describe() + "): no se pudo escuchar " + match.rule +
                    " -- " + error.getMessage());
        }
    }
    worker_.guarded([this] { listener_.busConnected(); });
}

void DBusClient::closed() {
    // Proxies hold pending calls and slots hold matches on the connection.
    proxies_.clear();
    slots_.clear();
    connection_ = nullptr;
}

}  // namespace corvane
