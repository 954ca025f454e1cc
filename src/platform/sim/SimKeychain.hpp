#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "platform/Keychain.hpp"
#include "support/Log.hpp"
#include "support/RunLoop.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

// A secret store in memory, answered on a later turn of the loop. Fails the
// way the real one does: each kind of failure is logged once until a call
// succeeds again.
class SimKeychain final : public Keychain {
  public:
    explicit SimKeychain(RunLoop& loop) : loop_(loop) {}

    // --- script ---
    using Key = std::tuple<std::string, std::string, std::optional<std::string>>;
    static Key keyOf(const Item& item) { return {item.service, item.account, item.scope}; }
    std::map<Key, SecretText> items;
    // No secret store on the bus at all.
    bool available = true;
    // The collection is locked: nothing can be read or written.
    bool locked = false;
    // The next call fails (used once).
    bool failNextCall = false;

    // --- what happened ---
    int calls = 0;

    void load(const Item& item, LoadAnswer answer) override {
        std::optional<SecretText> found;
        if (serve()) {
            const auto it = items.find(keyOf(item));
            if (it != items.end()) found = it->second;
        }
        loop_.post(guard_([answer = std::move(answer), found = std::move(found)]() mutable {
            answer(std::move(found));
        }));
    }

    void save(const Item& item, SecretText password, Completion completion) override {
        const bool ok = serve();
        if (ok) items.insert_or_assign(keyOf(item), std::move(password));
        complete(std::move(completion), ok);
    }

    void remove(const Item& item, Completion completion) override {
        const bool ok = serve();
        if (ok) items.erase(keyOf(item));
        complete(std::move(completion), ok);
    }

  private:
    // Whether the call can reach the items; logs the reason when not.
    bool serve() {
        ++calls;
        if (!available) return refuse("SimKeychain: no hay almacén de secretos");
        if (locked) return refuse("SimKeychain: el llavero está bloqueado");
        if (std::exchange(failNextCall, false)) return refuse("SimKeychain: error simulado");
        logged_.clear();
        return true;
    }

    bool refuse(const std::string& line) {
        if (logged_.insert(line).second) logLine(line);
        return false;
    }

    void complete(Completion completion, bool ok) {
        loop_.post(guard_([completion = std::move(completion), ok] { completion(ok); }));
    }

    RunLoop& loop_;
    std::set<std::string> logged_;
    WeakGuard guard_;
};

}  // namespace corvane
