/*
 * Keeps one suite's values in a map behind a mutex, loaded from storage once at construction. Each
 * typed reader goes through `value`, which copies the entry out under the lock, and `typed`, which
 * keeps the copy only if it holds the requested type. `set` and `remove` change the map and then
 * save the whole suite through `persistLocked` while still holding the lock.
 */
#include "support/Preferences.hpp"

namespace corvane {

namespace {

template <typename T>
std::optional<T> typed(const std::optional<PreferenceValue>& value) {
    if (value) {
        if (const T* v = std::get_if<T>(&*value)) return *v;
    }
    return std::nullopt;
}

}  // namespace

Preferences::Preferences(PreferencesStorage& storage, std::string suite)
    : storage_(storage), suite_(std::move(suite)), values_(storage_.load(suite_)) {}

std::optional<PreferenceValue> Preferences::value(std::string_view key) const {
    // The entry is copied out under the lock, so callers never hold a reference into the map.
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool Preferences::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

bool Preferences::boolValue(std::string_view key, bool fallback) const {
    // A value of another type gives the fallback; for example, a key holding the string "yes" read
    // as a bool gives `fallback`.
    return typed<bool>(value(key)).value_or(fallback);
}

std::int64_t Preferences::integer(std::string_view key, std::int64_t fallback) const {
    return typed<std::int64_t>(value(key)).value_or(fallback);
}

std::optional<double> Preferences::optionalDouble(std::string_view key) const {
    const auto v = value(key);
    if (auto d = typed<double>(v)) return d;
    // Only integers widen to double (-75 reads as -75.0); integer() has no path from a double.
    if (auto i = typed<std::int64_t>(v)) return static_cast<double>(*i);
    return std::nullopt;
}

double Preferences::doubleValue(std::string_view key, double fallback) const {
    return optionalDouble(key).value_or(fallback);
}

std::optional<bool> Preferences::optionalBool(std::string_view key) const {
    return typed<bool>(value(key));
}

std::string Preferences::string(std::string_view key, std::string_view fallback) const {
    return optionalString(key).value_or(std::string(fallback));
}

std::optional<std::string> Preferences::optionalString(std::string_view key) const {
    return typed<std::string>(value(key));
}

StringArray Preferences::stringArray(std::string_view key) const {
    return typed<StringArray>(value(key)).value_or(StringArray{});
}

std::optional<Bytes> Preferences::data(std::string_view key) const {
    return typed<Bytes>(value(key));
}

void Preferences::set(std::string_view key, PreferenceValue value) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Variant equality needs the same alternative and value. Equal values save nothing. An int
        // 3 replacing a double 3.0 differs and is saved.
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    // The whole map is saved while still locked, so saves from concurrent setters cannot overlap
    // or land out of order.
    persistLocked();
}

void Preferences::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    // Removing a missing key saves nothing.
    if (it == values_.end()) return;
    values_.erase(it);
    persistLocked();
}

// writeCount_ counts only the saves that storage reported as successful.
void Preferences::persistLocked() {
    // On failure the value stays in memory for this run; the storage logged why.
    if (storage_.save(suite_, values_)) ++writeCount_;
}

}  // namespace corvane
