#include "platform/linux/KeyFile.hpp"

namespace corvane {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string unescaped(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (raw[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // Anything else is not an escape of this format; later layers
            // (the Exec quoting, say) may still need the backslash.
            default:
                out += '\\';
                out += raw[i];
                break;
        }
    }
    return out;
}

}  // namespace

KeyFile KeyFile::parse(std::string_view text) {
    KeyFile file;
    std::string group;
    bool inGroup = false;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line.back() == ']' && line.size() > 2;
            if (inGroup) group = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos || equals == 0) continue;
        auto& keys = file.groups_[group];
        // The first occurrence of a key counts; a repeat is an error of the file.
        keys.try_emplace(std::string(trimmed(line.substr(0, equals))),
                         unescaped(trimmed(line.substr(equals + 1))));
    }
    return file;
}

std::optional<std::string> KeyFile::value(std::string_view group, std::string_view key) const {
    const auto g = groups_.find(group);
    if (g == groups_.end()) return std::nullopt;
    const auto k = g->second.find(key);
    if (k == g->second.end()) return std::nullopt;
    return k->second;
}

}  // namespace corvane
