#pragma once

#include <string_view>

#include "support/PreferencesCodec.hpp"

namespace corvane {

// Where the preferences suites keep their values between runs. A suite is
// named by a short text ("preferences" for the standard one); storing one
// suite never touches another.
class PreferencesStorage {
  public:
    using Values = PreferencesCodec::Values;

    virtual ~PreferencesStorage() = default;

    // The suite's saved values; none when nothing was saved. Storage that
    // cannot be read is the backend's to set aside; the suite starts empty.
    virtual Values load(std::string_view suite) = 0;
    // Replaces the suite's saved values; false (logged by the backend) when
    // they could not be kept.
    virtual bool save(std::string_view suite, const Values& values) = 0;
};

}  // namespace corvane
