#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "events/ProximityState.hpp"

namespace corvane {

using PayloadValue = std::variant<bool, double, std::string, ProximityState>;

// A notification's payload dictionary. Keys are the constants of
// NotificationNames.hpp (static strings; the payload keeps views of them).
// The first few entries live inline: posting on the per-advertisement path
// allocates nothing beyond a long string value.
class NotificationPayload {
  public:
    NotificationPayload() = default;

    NotificationPayload& set(std::string_view key, PayloadValue value);

    // Lookups treat a missing key and a value of another type alike: absent.
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string_view> stringValue(std::string_view key) const;
    std::optional<ProximityState> stateValue(std::string_view key) const;

    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const { return inlineCount_ + overflow_.size(); }
    bool empty() const { return size() == 0; }

  private:
    struct Entry {
        std::string_view key;
        PayloadValue value;
    };
    static constexpr std::size_t kInline = 4;

    const PayloadValue* find(std::string_view key) const;
    template <typename T>
    const T* get(std::string_view key) const {
        const PayloadValue* v = find(key);
        return v ? std::get_if<T>(v) : nullptr;
    }

    std::array<Entry, kInline> inline_{};
    std::size_t inlineCount_ = 0;
    std::vector<Entry> overflow_;
};

}  // namespace corvane
