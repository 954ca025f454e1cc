#include "events/NotificationPayload.hpp"

namespace corvane {

NotificationPayload& NotificationPayload::set(std::string_view key, PayloadValue value) {
    for (std::size_t i = 0; i < inlineCount_; ++i) {
        if (inline_[i].key == key) {
            inline_[i].value = std::move(value);
            return *this;
        }
    }
    for (auto& entry : overflow_) {
        if (entry.key == key) {
            entry.value = std::move(value);
            return *this;
        }
    }
    if (inlineCount_ < kInline) {
        inline_[inlineCount_++] = Entry{key, std::move(value)};
    } else {
        overflow_.push_back(Entry{key, std::move(value)});
    }
    return *this;
}

const PayloadValue* NotificationPayload::find(std::string_view key) const {
    for (std::size_t i = 0; i < inlineCount_; ++i) {
        if (inline_[i].key == key) return &inline_[i].value;
    }
    for (const auto& entry : overflow_) {
        if (entry.key == key) return &entry.value;
    }
    return nullptr;
}

std::optional<bool> NotificationPayload::boolValue(std::string_view key) const {
    const bool* v = get<bool>(key);
    return v ? std::optional<bool>(*v) : std::nullopt;
}

std::optional<double> NotificationPayload::doubleValue(std::string_view key) const {
    const double* v = get<double>(key);
    return v ? std::optional<double>(*v) : std::nullopt;
}

std::optional<std::string_view> NotificationPayload::stringValue(std::string_view key) const {
    const std::string* v = get<std::string>(key);
    return v ? std::optional<std::string_view>(*v) : std::nullopt;
}

std::optional<ProximityState> NotificationPayload::stateValue(std::string_view key) const {
    const ProximityState* v = get<ProximityState>(key);
    return v ? std::optional<ProximityState>(*v) : std::nullopt;
}

}  // namespace corvane
