#include "platform/linux/KeyboardLayoutSetting.hpp"

#include "platform/linux/TextFile.hpp"

namespace corvane {

namespace {

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A shell value as such files write it: bare, or in single or double quotes.
std::string unquote(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

}  // namespace

XkbLayoutLookup::Names KeyboardLayoutSetting::parseDefaults(std::string_view text) {
    XkbLayoutLookup::Names names;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        const auto key = trim(line.substr(0, equals));
        if (key == "XKBLAYOUT") names.layout = unquote(line.substr(equals + 1));
        if (key == "XKBVARIANT") names.variant = unquote(line.substr(equals + 1));
    }
    return names;
}

KeyboardLayoutSetting KeyboardLayoutSetting::find(const KeyboardSession& session,
                                                  const std::filesystem::path& defaultsFile) {
    if (!session.xkbLayout.empty()) {
        return {{session.xkbLayout, session.xkbVariant}, "XKB_DEFAULT_LAYOUT"};
    }
    auto fromFile = parseDefaults(TextFile::read(defaultsFile));
    if (!fromFile.layout.empty()) return {std::move(fromFile), defaultsFile.string()};
    return {{"us", ""}, "predeterminada"};
}

}  // namespace corvane
