#include "service/KeychainCachedSecret.hpp"

#include <algorithm>
#include <utility>

#include "support/Log.hpp"
#include "support/Preferences.hpp"

namespace corvane {

namespace {
constexpr std::string_view kLog = "MacDeviceConfigService: ";
}  // namespace

KeychainCachedSecret::KeychainCachedSecret(Keychain& keychain, Preferences& defaults,
                                           std::string account, Kind kind)
    : keychain_(keychain), defaults_(defaults), account_(std::move(account)), kind_(kind) {}

Keychain::Item KeychainCachedSecret::item() const {
    return {std::string(kind_.service), account_, std::to_string(desktopId_)};
}

void KeychainCachedSecret::load(std::int64_t desktopId) {
    if (desktopId == desktopId_) {
        if (state_ == State::loading || (state_ == State::loaded && value_)) {
            moveOutOfPreferences();
            return;
        }
    } else {
        // What memory holds belongs to another record.
        value_.reset();
        desktopId_ = desktopId;
    }
    ++generation_;
    if (moveOutOfPreferences()) return;
    if (desktopId_ < 1) {
        settle(std::nullopt);
        return;
    }
    state_ = State::loading;
    keychain_.load(item(), guard_([this, generation = generation_](Value loaded) {
                       if (generation != generation_) return;
                       const bool found = loaded.has_value();
                       settle(std::move(loaded));
                       if (found) arrivedFromStore.emit();
                   }));
}

void KeychainCachedSecret::read(std::int64_t desktopId, std::function<void(const Value&)> reader) {
    load(desktopId);
    if (state_ == State::loaded) {
        reader(value_);
        return;
    }
    readers_.push_back(std::move(reader));
}

void KeychainCachedSecret::set(std::int64_t desktopId, SecretText value) {
    if (desktopId == desktopId_ && state_ == State::loaded && value_ && *value_ == value) return;
    desktopId_ = desktopId;
    ++generation_;
    settle(std::move(value));
    save("guardado en el almacén de secretos");
}

bool KeychainCachedSecret::moveOutOfPreferences() {
    if (!defaults_.contains(kind_.legacyKey)) return false;
    auto legacy = defaults_.optionalString(kind_.legacyKey);
    defaults_.remove(kind_.legacyKey);
    if (!legacy) {
        logLine(std::string(kLog) + std::string(kind_.logName) +
                " no válido en las preferencias; eliminado");
        return false;
    }
    ++generation_;
    settle(SecretText(*legacy));
    std::fill(legacy->begin(), legacy->end(), '\0');
    save("trasladado de las preferencias al almacén de secretos");
    return true;
}

void KeychainCachedSecret::settle(Value value) {
    value_ = std::move(value);
    state_ = State::loaded;
    auto readers = std::exchange(readers_, {});
    for (auto& reader : readers) reader(value_);
}

void KeychainCachedSecret::save(std::string_view done) {
    const std::string name(kind_.logName);
    const auto onlyInMemory = [name] {
        logLine(std::string(kLog) + name +
                " no se pudo guardar en el almacén de secretos; se conserva solo en memoria "
                "durante esta ejecución");
    };
    if (desktopId_ < 1) {
        onlyInMemory();
        return;
    }
    keychain_.save(item(), *value_,
                   guard_([name, done = std::string(done), onlyInMemory](bool saved) {
                       if (saved) {
                           logLine(std::string(kLog) + name + " " + done);
                       } else {
                           onlyInMemory();
                       }
                   }));
}

}  // namespace corvane
