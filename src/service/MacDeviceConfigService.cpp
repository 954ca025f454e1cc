#include "service/MacDeviceConfigService.hpp"

#include "service/PushTokenSender.hpp"

namespace corvane {

MacDeviceConfigService::MacDeviceConfigService(Collaborators c)
    : client_(c.client),
      pushToken_(c.pushToken),
      sessionToken_(c.keychain, c.defaults, c.loginName, DeviceRecord::sessionToken),
      sharedSecret_(c.keychain, c.defaults, c.loginName, ProximityConfiguration::sharedSecret),
      record_(c.defaults),
      registration_(c.client, c.defaults, record_, sessionToken_, c.identity),
      flags_(ConfigurationFlags::Collaborators{c.client, c.defaults, record_, c.notifications,
                                               c.closeProtection, this}),
      thresholds_(ThresholdsClient::Collaborators{c.client, c.defaults, record_, c.loop, c.prompts,
                                                  c.localization, c.closeProtection, c.target}),
      proximity_(c.defaults, c.target, sharedSecret_),
      reports_(c.client, record_),
      remoteRequests_(c.defaults, c.remoteRequests),
      poll_(c.client, record_, c.loop, c.pushToken, consumersInOrder(c.replyConsumers)),
      phones_(c.client, record_, sessionToken_, c.loop, poll_),
      trustedNetworks_(c.client, record_, c.loop) {}

std::vector<ConfigurationConsumer*> MacDeviceConfigService::consumersInOrder(
    const std::vector<ConfigurationConsumer*>& replyConsumers) {
    std::vector<ConfigurationConsumer*> order{&thresholds_, &flags_, &remoteRequests_};
    order.insert(order.end(), replyConsumers.begin(), replyConsumers.end());
    order.push_back(&proximity_);
    return order;
}

void MacDeviceConfigService::loadSecrets() {
    const std::int64_t id = record_.macDeviceId();
    sessionToken_.load(id);
    sharedSecret_.load(id);
}

void MacDeviceConfigService::start() {
    loadSecrets();
    poll_.start();
}

void MacDeviceConfigService::sendPendingPushToken() { pushToken_.sendPendingPushTokenIfNeeded(); }

void MacDeviceConfigService::reportStatus(std::string_view status) {
    // Lid and charger join the report with the tamper signals; until then
    // they are unknown and left out.
    reports_.reportStatus(status, {});
}

}  // namespace corvane
