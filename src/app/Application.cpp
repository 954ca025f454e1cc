#include "app/Application.hpp"

namespace corvane {

Application::Application(Platform platform, PreferencesStore& preferences,
                         Localization localization, ServiceEndpoint endpoint)
    : platform_(platform),
      preferences_(preferences),
      localization_(std::move(localization)),
      bluetooth_(platform.bluetooth, notifications_, platform.loop, platform.clock),
      serviceClient_(platform.http, std::move(endpoint)),
      configService_(MacDeviceConfigService::Collaborators{
          serviceClient_, preferences.standard(), notifications_, platform.loop, platform.identity,
          platform.prompts, localization_, closeProtection_}),
      auth_(serviceClient_, preferences.standard(), localization_, configService_),
      lifecycle_(preferences.standard(), platform.host,
                 StartSteps{.configurationSync = &configService_}),
      delegate_(AppDelegate::Collaborators{platform.instances, platform.shell, platform.push,
                                           lifecycle_, preferences.standard(),
                                           /*menuBar=*/nullptr, &configService_}) {
    delegate_.targetType = kTargetType;
    configService_.setProximityTarget(&proximityTarget_);
    platform_.shell.setTerminationPolicy([this] {
        return delegate_.applicationShouldTerminate() == TerminateReply::terminateNow;
    });
}

}  // namespace corvane
