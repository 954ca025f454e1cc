#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/Preferences.hpp"

namespace corvane {

// The standard preferences ("preferences") and the named suites (the
// widget's "group.com.brindlewave.corvane.shared"), all in one storage. Each
// suite is opened once per store, so every writer in the process shares it.
class PreferencesStore {
  public:
    static constexpr std::string_view standardSuite = "preferences";

    // `storage` must outlive the store.
    explicit PreferencesStore(PreferencesStorage& storage);

    Preferences& standard() { return *standard_; }
    Preferences& suite(std::string_view name);

  private:
    PreferencesStorage& storage_;
    std::unique_ptr<Preferences> standard_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Preferences>, std::less<>> suites_;
};

}  // namespace corvane
