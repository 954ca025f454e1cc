/*
 * Hands out one Preferences object per suite name and creates each one, loaded from the shared
 * storage, on its first request. The standard suite is created with the store.
 */
#include "support/PreferencesStore.hpp"

namespace corvane {

PreferencesStore::PreferencesStore(PreferencesStorage& storage)
    : storage_(storage),
      standard_(std::make_unique<Preferences>(storage_, std::string(standardSuite))) {}

Preferences& PreferencesStore::suite(std::string_view name) {
    std::lock_guard lock(mutex_);
    // Lookup and creation happen under one lock, so two threads asking for the same new name get
    // the same object. The unique_ptr keeps its address stable as the map grows.
    auto it = suites_.find(name);
    if (it == suites_.end()) {
        it = suites_
                 .emplace(std::string(name),
                          std::make_unique<Preferences>(storage_, std::string(name)))
                 .first;
    }
    return *it->second;
}

}  // namespace corvane
