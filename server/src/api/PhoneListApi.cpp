/*
 * Handlers under /devices/ for an account's phones and a desktop's trusted Wi-Fi networks. Each
 * resolves its records through Access helpers from ids in the query or JSON body, and the ones
 * that change pairing or delete a phone check the caller with Access::callerOfAccount against the
 * owning account. Trusted-network add and delete share a single handler factory, which ties the
 * desktop to the body's user_id through macOfUser.
 */
#include "api/PhoneListApi.hpp"

#include "api/Access.hpp"
#include "api/ApiError.hpp"
#include "api/DeviceApi.hpp"
#include "api/Views.hpp"

namespace corvane::server {
namespace {

// SSIDs are at most 32 octets; some desktops report them escaped, which
// can take up to four characters per octet.
constexpr std::size_t kMaxSsidBytes = 128;

nlohmann::json listMobiles(ApiContext& context) {
  // The account comes from the query's user_id, looked up through Access::user.
  const auto user = Access::user(context, context.query().id("user_id"));
  auto list = nlohmann::json::array();
  for (const auto& mobile : context.storage().listMobiles(user.id)) list.push_back(Views::mobile(mobile));
  return success({{"mobile_devices", std::move(list)}});
}

nlohmann::json setPairedMobile(ApiContext& context) {
  const auto fields = context.jsonBody();
  auto mac = Access::mac(context, fields.id("mac_device_id"));
  // Checks the caller against the desktop's account before the phone is looked up.
  Access::callerOfAccount(context, fields, mac.userId);
  const auto mobile = Access::mobile(context, fields.id("mobile_device_id"));
  // A phone of another account answers as if it did not exist.
  if (mobile.userId != mac.userId) throw ApiError(404, "unknown_mobile_device", "no such phone");
  DeviceApi::pair(context, mac, mobile.id);
  // Saves the record that pair may have given a new shared secret.
  context.storage().updateMac(mac);
  return success({{"mac_device_id", mac.id}, {"mobile_device_id", mobile.id}});
}

nlohmann::json deleteMobile(ApiContext& context) {
  const auto fields = context.jsonBody();
  const auto mobile = Access::mobile(context, fields.id("mobile_device_id"));
  // The owning account comes from the phone record itself, not from the body.
  Access::callerOfAccount(context, fields, mobile.userId);
  context.storage().deleteMobile(mobile.id);
  return success();
}

// add and delete carry the same members and the same ownership check.
RouteTable::JsonHandler trustedNetworkChange(bool add) {
  return [add](ApiContext& context) {
    const auto fields = context.jsonBody();
    const auto userId = fields.id("user_id");
    // The desktop must belong to the body's user_id, or Access throws.
    const auto mac = Access::macOfUser(context, fields.id("mac_device_id"), userId);
    const auto ssid = fields.string("ssid", kMaxSsidBytes);
    if (add) {
      // Stores the desktop id, the SSID and the current stamp.
      context.storage().addTrustedNetwork({mac.id, ssid, context.nowStamp()});
    } else {
      // Removes by desktop and exact SSID text.
      context.storage().deleteTrustedNetwork(mac.id, ssid);
    }
    return success();
  };
}

nlohmann::json listTrustedNetworks(ApiContext& context) {
  // Looks the desktop up by id alone; no user_id is read here.
  const auto mac = Access::mac(context, context.query().id("mac_device_id"));
  auto list = nlohmann::json::array();
  for (const auto& network : context.storage().listTrustedNetworks(mac.id)) {
    list.push_back({{"ssid", network.ssid}, {"created_at", network.createdAt}});
  }
  return success({{"trusted_networks", std::move(list)}});
}

}  // namespace

void PhoneListApi::addRoutes(RouteTable& routes, const RouterOptions& options) {
  const auto limit = options.maxBodyBytes;
  routes.addJson("GET", "/devices/list_mobiles.php", listMobiles, limit);
  routes.addJson("POST", "/devices/set_paired_mobile.php", setPairedMobile, limit);
  routes.addJson("POST", "/devices/delete_mobile.php", deleteMobile, limit);
  routes.addJson("GET", "/devices/list_trusted_networks.php", listTrustedNetworks, limit);
  // Both network routes share trustedNetworkChange and differ only in its flag.
  routes.addJson("POST", "/devices/add_trusted_network.php", trustedNetworkChange(true), limit);
  routes.addJson("POST", "/devices/delete_trusted_network.php", trustedNetworkChange(false), limit);
}

}  // namespace corvane::server
