#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "support/PreferenceValue.hpp"
#include "support/PreferencesStorage.hpp"

namespace corvane {

// One preferences suite, kept in a PreferencesStorage. Every setter writes through
// at once; setting the value the suite already holds writes nothing. Readers
// get the caller's default for a missing value and for a value of another
// type, and that default is never written back. Safe to use from any thread.
//
// Numbers: an integer value also reads as a double (a threshold stored as
// -75 is -75.0); a double never reads as an integer.
class Preferences {
  public:
    // Loads the suite named `suite` from `storage`, which must outlive it.
    Preferences(PreferencesStorage& storage, std::string suite);

    bool boolValue(std::string_view key, bool fallback = false) const;
    std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;
    double doubleValue(std::string_view key, double fallback = 0.0) const;
    std::string string(std::string_view key, std::string_view fallback = {}) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    StringArray stringArray(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;
    std::optional<PreferenceValue> value(std::string_view key) const;
    bool contains(std::string_view key) const;

    // One overload per stored type, so that a literal keeps its type (-72.5
    // stays a double, "x" a string, 3 an integer).
    void set(std::string_view key, PreferenceValue value);
    void set(std::string_view key, bool value) { set(key, PreferenceValue(value)); }
    void set(std::string_view key, int value) { set(key, PreferenceValue(std::int64_t{value})); }
    void set(std::string_view key, std::int64_t value) { set(key, PreferenceValue(value)); }
    void set(std::string_view key, double value) { set(key, PreferenceValue(value)); }
    void set(std::string_view key, const char* value) {
        set(key, PreferenceValue(std::string(value)));
    }
    void set(std::string_view key, std::string value) {
        set(key, PreferenceValue(std::move(value)));
    }
    void set(std::string_view key, StringArray value) {
        set(key, PreferenceValue(std::move(value)));
    }
    void set(std::string_view key, Bytes value) { set(key, PreferenceValue(std::move(value))); }
    void remove(std::string_view key);

    // How many times the suite has been saved since this object was made.
    std::size_t writeCount() const { return writeCount_.load(); }

  private:
    void persistLocked();

    PreferencesStorage& storage_;
    std::string suite_;
    mutable std::mutex mutex_;
    std::map<std::string, PreferenceValue, std::less<>> values_;
    std::atomic<std::size_t> writeCount_{0};
};

}  // namespace corvane
