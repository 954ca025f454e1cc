#include "platform/linux/PrivateKeyring.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <vector>

#include "platform/linux/PrivateBusDaemon.hpp"

namespace corvane::testing {

namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";

GDBusConnection* connect(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// The object path of the default collection, empty when there is none yet.
std::string defaultCollection(GDBusConnection* bus) {
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kService, kServicePath, kServiceInterface, "ReadAlias",
                                    g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    if (!reply) return {};
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string result = std::string(path) == "/" ? "" : path;
    g_variant_unref(reply);
    return result;
}

}  // namespace

bool PrivateKeyring::start(const std::string& busAddress) {
    busAddress_ = busAddress;
    const std::string home = home_.path().string();
    std::vector<std::string> environment = {
        "HOME=" + home,
        "XDG_DATA_HOME=" + home + "/data",
        "XDG_CONFIG_HOME=" + home + "/config",
        "XDG_CACHE_HOME=" + home + "/cache",
        "XDG_RUNTIME_DIR=" + home,
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
        "PATH=/usr/bin:/bin",
    };
    std::vector<std::string> argv = {"/usr/bin/gnome-keyring-daemon", "--foreground",
                                     "--components=secrets", "--unlock"};

    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // The login keyring's password, made up for this run and read by the
    // daemon up to end of input.
    std::mt19937_64 random{std::random_device{}()};
    const std::string password = std::to_string(random());
    const bool written = ::write(input[1], password.data(), password.size()) ==
                         static_cast<ssize_t>(password.size());
    ::close(input[1]);
    if (pid_ <= 0 || !written) return false;

    GDBusConnection* bus = connect(busAddress_);
    if (!bus) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ready = false;
    while (!(ready = !defaultCollection(bus).empty()) &&
           std::chrono::steady_clock::now() < deadline) {
        g_usleep(20'000);  // the daemon is another process: real time is all there is
    }
    g_object_unref(bus);
    return ready;
}

bool PrivateKeyring::lockDefaultCollection() {
    GDBusConnection* bus = connect(busAddress_);
    if (!bus) return false;
    const std::string collection = defaultCollection(bus);
    GVariant* reply = nullptr;
    if (!collection.empty()) {
        const gchar* paths[] = {collection.c_str(), nullptr};
        reply = g_dbus_connection_call_sync(
            bus, kService, kServicePath, kServiceInterface, "Lock", g_variant_new("(^ao)", paths),
            nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    }
    g_object_unref(bus);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

void PrivateKeyring::stop() {
    stopProcess(pid_);
}

}  // namespace corvane::testing
