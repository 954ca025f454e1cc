#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/PreferencesStorage.hpp"

namespace corvane {

// Preferences kept in memory only: for tests and runs that must leave no
// file behind. A save can be made to fail, as a full disk would.
class MemoryPreferencesStorage final : public PreferencesStorage {
  public:
    Values load(std::string_view suite) override { return saved(suite); }
    bool save(std::string_view suite, const Values& values) override {
        std::lock_guard lock(mutex_);
        if (failSaves) return false;
        suites_[std::string(suite)] = values;
        ++saves_;
        return true;
    }

    // What a suite holds now, as the next load would see it.
    Values saved(std::string_view suite) const {
        std::lock_guard lock(mutex_);
        const auto found = suites_.find(suite);
        return found == suites_.end() ? Values{} : found->second;
    }
    std::size_t saveCount() const {
        std::lock_guard lock(mutex_);
        return saves_;
    }

    bool failSaves = false;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Values, std::less<>> suites_;
    std::size_t saves_ = 0;
};

}  // namespace corvane
