#include "support/Preferences.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/AtomicFile.hpp"
#include "support/Log.hpp"
#include "support/PreferencesCodec.hpp"

namespace corvane {

namespace {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buffer).str();
}

std::filesystem::path asidePath(const std::filesystem::path& file) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    auto aside = file;
    aside += ".corrupt-" + std::to_string(stamp);
    return aside;
}

template <typename T>
std::optional<T> typed(const std::optional<PreferenceValue>& value) {
    if (value) {
        if (const T* v = std::get_if<T>(&*value)) return *v;
    }
    return std::nullopt;
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {
    load();
}

void Preferences::load() {
    // A temporary file left by an interrupted write never held the only
    // copy of anything: the old file is intact beside it.
    AtomicFile::removeLeftovers(file_);
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    const auto text = readWholeFile(file_);
    if (text) {
        if (auto values = PreferencesCodec::decode(*text)) {
            values_ = std::move(*values);
            return;
        }
    }
    const auto aside = asidePath(file_);
    std::filesystem::rename(file_, aside, ec);
    logLine("Preferences: archivo de preferencias dañado, se aparta y se empieza vacío -- " +
            file_.string() + " -> " + (ec ? std::string("(no se pudo mover)") : aside.string()));
}

std::optional<PreferenceValue> Preferences::value(std::string_view key) const {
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
    return typed<bool>(value(key)).value_or(fallback);
}

std::int64_t Preferences::integer(std::string_view key, std::int64_t fallback) const {
    return typed<std::int64_t>(value(key)).value_or(fallback);
}

std::optional<double> Preferences::optionalDouble(std::string_view key) const {
    const auto v = value(key);
    if (auto d = typed<double>(v)) return d;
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
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    persistLocked();
}

void Preferences::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    persistLocked();
}

void Preferences::persistLocked() {
    // On failure the value stays in memory for this run; AtomicFile logged why.
    if (AtomicFile::write(file_, PreferencesCodec::encode(values_))) ++writeCount_;
}

}  // namespace corvane
