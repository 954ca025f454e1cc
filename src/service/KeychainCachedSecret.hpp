#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keychain.hpp"
#include "support/SecretText.hpp"
#include "support/Signal.hpp"
#include "support/WeakGuard.hpp"

namespace corvane {

class Preferences;

// One secret of this desktop's record on the service (the paired phone's
// shared secret, the desktop's session token): held in memory for the run
// and kept in the secret store, one item per login name and desktop id.
// Never in the preferences: a value an earlier version left there is moved
// into the store when it is loaded, and its key removed from the file even
// when the store cannot take it; it then lives in memory for this run only,
// which after a restart leaves no secret at all rather than one in clear.
//
// The store answers later, so until the first load answers the value is
// "not yet", which is not "none": readers wait for it. A value set in the
// meantime wins over what the load brings. Memory is updated before the
// store, so the run goes on with a new value even when the store refuses it.
// Main thread only.
class KeychainCachedSecret {
  public:
    struct Kind {
        // The keychain service of its items.
        std::string_view service;
        // Where earlier versions kept it in the preferences; read only to
        // move it out.
        std::string_view legacyKey;
        // What the log calls it (never the value).
        std::string_view logName;
    };
    using Value = std::optional<SecretText>;

    // `account`: the login name the items are kept under.
    KeychainCachedSecret(Keychain& keychain, Preferences& defaults, std::string account, Kind kind);
    KeychainCachedSecret(const KeychainCachedSecret&) = delete;
    KeychainCachedSecret& operator=(const KeychainCachedSecret&) = delete;

    // Loads the value of the desktop record `desktopId` (below 1: none is
    // registered, so there is none), unless memory already holds one for
    // it or a load is under way. Asks the store again when the last answer
    // was none: the store may have come up since.
    void load(std::int64_t desktopId);
    // Loads as above, then runs `reader` with the value: at once when it is
    // loaded, else once the load answers or a value is set.
    void read(std::int64_t desktopId, std::function<void(const Value&)> reader);
    bool isLoaded() const { return state_ == State::loaded; }
    // None until loaded.
    const Value& current() const { return value_; }

    // The value for the record `desktopId`, replacing the one in memory at
    // once and the store's item after it. The value already held changes
    // nothing.
    void set(std::int64_t desktopId, SecretText value);

    // A value from the store has replaced "not yet" (not raised by an
    // answer of none, which changes nothing for a reader who was given
    // none meanwhile, nor by a set, whose caller knows the value already,
    // nor by an answer a set overtook).
    Signal<> arrivedFromStore;

  private:
    enum class State { idle, loading, loaded };

    Keychain::Item item() const;
    // Moves a value left in the preferences into memory and the store; true
    // when there was one (of any type: a damaged one is removed too).
    bool moveOutOfPreferences();
    void settle(Value value);
    void save(std::string_view done);

    Keychain& keychain_;
    Preferences& defaults_;
    const std::string account_;
    const Kind kind_;
    State state_ = State::idle;
    std::int64_t desktopId_ = 0;
    Value value_;
    // Bumped by every load and set, so that an answer overtaken by either
    // is dropped.
    std::uint64_t generation_ = 0;
    std::vector<std::function<void(const Value&)>> readers_;
    WeakGuard guard_;
};

}  // namespace corvane
