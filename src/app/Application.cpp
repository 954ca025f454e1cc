#include "app/Application.hpp"

namespace corvane {

Application::Application(Platform platform, PreferencesStore& preferences,
                         Localization localization)
    : platform_(platform),
      preferences_(preferences),
      localization_(std::move(localization)),
      lifecycle_(preferences.standard(), platform.host, StartSteps{}),
      delegate_(AppDelegate::Collaborators{platform.instances, platform.shell, platform.push,
                                           lifecycle_, preferences.standard()}) {
    delegate_.targetType = kTargetType;
    platform_.shell.setTerminationPolicy([this] {
        return delegate_.applicationShouldTerminate() == TerminateReply::terminateNow;
    });
}

}  // namespace corvane
