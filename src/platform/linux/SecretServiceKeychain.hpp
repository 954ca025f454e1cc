#pragma once

#include <functional>
#include <memory>

#include "platform/Keychain.hpp"
#include "platform/linux/WorkerThread.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// The keychain on the desktop's Secret Service (gnome-keyring, KeePassXC,
// KWallet's bridge) through libsecret, items stored in the default
// collection, which is the login keyring on a usual desktop.
//
// Each service is a schema of its own, named after the service, with the
// attributes "service", "account" and, for a scoped item, "scope". Only the
// Secret Service is ever used: the backend talks to it through libsecret's
// D-Bus objects, not through the password functions that may pick
// libsecret's file backend, so a desktop without a Secret Service gets no
// saved password rather than one in a plain file, whatever SECRET_BACKEND
// says.
//
// A locked item or collection is never unlocked from here (that would show
// an unlock prompt, possibly behind the lock screen): it reads as missing
// and refuses writes, like a desktop without a secret store.
//
// libsecret's calls block, so they run on a thread of the backend's own,
// started by the first call, with a GLib main context of the backend's own
// pushed around each call so that nothing of it is dispatched by the
// toolkit's loop.
// Answers are posted back to the run loop; destroying the backend cancels the
// call in progress, drops the queued ones and runs no answer.
class SecretServiceKeychain final : public Keychain {
  public:
    // On the session bus GIO finds for this process.
    explicit SecretServiceKeychain(RunLoop& loop);
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    void load(const Item& item, LoadAnswer answer) override;
    void save(const Item& item, SecretText password, Completion completion) override;
    void remove(const Item& item, Completion completion) override;

    class Store;

  private:
    using Job = std::function<void(Store&)>;
    void enqueue(Job job);

    RunLoop& loop_;
    WeakGuard guard_;
    // Cancels the call in progress when the backend goes.
    std::shared_ptr<void> cancellable_;
    // Made by the first job and used only by jobs; destroyed after the
    // worker has stopped.
    std::unique_ptr<Store> store_;
    WorkerThread worker_;  // last: stopped before the store goes
};

}  // namespace corvane
