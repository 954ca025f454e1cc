#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/PrivateBusDaemon.hpp"
#include "testing/ScopedEnvironmentVariable.hpp"

namespace corvane::testing {

// One private session bus for a whole test program: GIO keeps one connection
// to the session bus per process, found through DBUS_SESSION_BUS_ADDRESS
// when first asked for. Registered with
//   ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);
class PrivateSessionBus : public ::testing::Environment {
  public:
    void SetUp() override {
        // The private bus starts nothing on demand: a keyring the test
        // stopped stays stopped, not started again in the real home folder.
        const std::string address = bus_.start();
        ASSERT_FALSE(address.empty()) << "the private bus did not start";
        variable_.set(address);
    }
    void TearDown() override {
        // GIO would end the program when its bus goes; this one goes on purpose.
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        bus_.stop();
    }

  private:
    PrivateBusDaemon bus_;
    ScopedEnvironmentVariable variable_{"DBUS_SESSION_BUS_ADDRESS"};
};

}  // namespace corvane::testing
