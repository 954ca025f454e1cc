#include "service/ConfigurationPoll.hpp"

#include "service/ConfigurationConsumer.hpp"
#include "service/DeviceConfiguration.hpp"
#include "service/DeviceRecord.hpp"
#include "service/PushTokenSender.hpp"
#include "service/ServiceClient.hpp"
#include "support/Log.hpp"

namespace corvane {

namespace {
constexpr std::string_view kLog = "MacDeviceConfigService: ";
}  // namespace

ConfigurationPoll::ConfigurationPoll(ServiceClient& client, const DeviceRecord& record,
                                     RunLoop& loop, PushTokenSender& pushToken,
                                     std::vector<ConfigurationConsumer*> consumers)
    : client_(client),
      record_(record),
      loop_(loop),
      pushToken_(pushToken),
      consumers_(std::move(consumers)) {}

void ConfigurationPoll::start() {
    loggedOut_ = false;
    for (auto* consumer : consumers_) consumer->syncStarted();
    fetch();
    timer_.cancel();
    timer_ = loop_.scheduleRepeating(seconds(syncInterval), guard_([this] { fetch(); }));
}

void ConfigurationPoll::stop() {
    timer_.cancel();
    ++generation_;
    loggedOut_ = true;
    for (auto* consumer : consumers_) consumer->syncStopped();
}

void ConfigurationPoll::fetch() {
    const std::int64_t id = record_.macDeviceId();
    // After a logout nothing polls until sync starts again: a pairing write
    // answered late must not hand the central a phone to scan for.
    if (id < 1 || loggedOut_) return;
    pushToken_.sendPendingPushTokenIfNeeded();
    client_.getJSON("devices/get_config.php?mac_device_id=" + std::to_string(id),
                    guard_([this, id, generation = generation_](JsonReply reply) {
                        if (generation != generation_) return;
                        noteReachability(reply);
                        handleReply(reply, id);
                    }));
}

void ConfigurationPoll::noteReachability(const JsonReply& reply) {
    // Polls fail every 3 s while the service is away; one line when that
    // starts and one when it ends is what a reader of the log needs.
    const auto* error = reply.error();
    if (error && serviceReachable_) {
        serviceReachable_ = false;
        logLine(std::string(kLog) +
                "servicio no disponible; se sigue con la configuración guardada -- " +
                (error->isInvalidReply() ? std::string("respuesta no válida") : error->detail));
    } else if (!error && !serviceReachable_) {
        serviceReachable_ = true;
        logLine(std::string(kLog) + "servicio disponible de nuevo");
    }
}

void ConfigurationPoll::handleReply(const JsonReply& reply, std::int64_t macDeviceId) {
    const auto* object = reply.object();
    if (object == nullptr) return;
    const json::Value* config = json::objectMember(*object, "config");
    if (config == nullptr) return;
    const DeviceConfiguration parsed = parseDeviceConfiguration(*config);
    for (auto* consumer : consumers_) consumer->configurationArrived(parsed, macDeviceId);
}

}  // namespace corvane
