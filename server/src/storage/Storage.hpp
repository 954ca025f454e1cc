#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/Records.hpp"

namespace corvane::server {

// One transaction on the storage: everything a request reads and writes goes
// through one of these. It belongs to one thread at a time. Destroying it
// without commit() rolls back, so a request that fails half way stores
// nothing. Failures are thrown as std::runtime_error; the router turns them
// into an error reply.
class StorageTransaction {
 public:
  virtual ~StorageTransaction() = default;

  virtual void commit() = 0;

  // Accounts
  virtual std::optional<UserRecord> findUser(std::int64_t id) = 0;
  virtual std::optional<UserRecord> findUserByEmail(const std::string& email) = 0;
  // Records are inserted under the id they carry (see Tokens::id).
  virtual void insertUser(const UserRecord& user) = 0;

  // Phone sessions and pairing codes
  virtual void insertPhoneSession(const PhoneSessionRecord& session) = 0;
  virtual std::optional<PhoneSessionRecord> findPhoneSession(const std::string& tokenDigest) = 0;
  virtual void bindPhoneSession(const std::string& tokenDigest, std::int64_t mobileDeviceId) = 0;
  virtual void touchPhoneSession(const std::string& tokenDigest, const std::string& usedAt) = 0;
  virtual void deletePhoneSession(const std::string& tokenDigest) = 0;
  // Ends every session last used at or before `stamp`.
  virtual void deletePhoneSessionsUnusedSince(const std::string& stamp) = 0;
  virtual void insertPairingCode(const PairingCodeRecord& code) = 0;
  virtual std::optional<PairingCodeRecord> findPairingCode(const std::string& code) = 0;
  virtual void markPairingCodeUsed(const std::string& code, const std::string& usedAt) = 0;

  // Desktops
  virtual std::optional<MacDeviceRecord> findMac(std::int64_t id) = 0;
  virtual std::optional<PolledMacRecord> findMacForPoll(std::int64_t id) = 0;
  virtual std::vector<MacDeviceRecord> listMacs(std::int64_t userId) = 0;
  virtual void insertMac(const MacDeviceRecord& mac) = 0;
  virtual void updateMac(const MacDeviceRecord& mac) = 0;
  // Drops the confirmation passwords of requests made at or before `stamp`.
  virtual void clearConfirmationsRequestedBefore(const std::string& stamp) = 0;

  // Phones
  virtual std::optional<MobileDeviceRecord> findMobile(std::int64_t id) = 0;
  virtual std::optional<MobileDeviceRecord> findMobileByUuid(std::int64_t userId, const std::string& uuid) = 0;
  virtual std::vector<MobileDeviceRecord> listMobiles(std::int64_t userId) = 0;
  virtual void insertMobile(const MobileDeviceRecord& mobile) = 0;
  virtual void updateMobile(const MobileDeviceRecord& mobile) = 0;
  // Removes the phone, unpairs every desktop that followed it (their shared
  // secret goes with it) and ends every session bound to the phone.
  virtual void deleteMobile(std::int64_t id) = 0;

  // Trusted networks
  virtual std::vector<TrustedNetworkRecord> listTrustedNetworks(std::int64_t macDeviceId) = 0;
  virtual void addTrustedNetwork(const TrustedNetworkRecord& network) = 0;  // idempotent
  virtual void deleteTrustedNetwork(std::int64_t macDeviceId, const std::string& ssid) = 0;

  // Alerts and request results
  virtual std::int64_t insertAlert(const AlertRecord& alert) = 0;
  virtual std::optional<AlertRecord> findAlert(std::int64_t id) = 0;  // with image
  // Drops the account's oldest alerts until at most `maxCount` remain and
  // their titles, messages and photos take at most `maxBytes`.
  virtual void trimAlerts(std::int64_t userId, std::size_t maxCount, std::size_t maxBytes) = 0;
  // Newest first; every desktop of the account when no desktop is given.
  virtual std::vector<AlertRecord> listAlerts(std::int64_t userId, std::optional<std::int64_t> macDeviceId,
                                              int limit) = 0;
  virtual std::int64_t insertRequestResult(const RequestResultRecord& result) = 0;
  virtual std::vector<RequestResultRecord> listRequestResults(std::int64_t macDeviceId, int limit) = 0;
};

// Everything the service keeps, behind one interface so that a client/server
// database can replace the embedded SQLite one. Safe to use from many
// threads at once.
class Storage {
 public:
  virtual ~Storage() = default;

  // Whether a committed write must survive power loss (Full), or may be
  // lost with the last moments before it (Relaxed: figures the desktop
  // reports again within seconds). Full costs a disk flush per commit.
  enum class Durability { Full, Relaxed };

  // Starts a transaction. `write` = false promises it only reads: reading
  // transactions see a consistent snapshot and run side by side with each
  // other and with a writer. Writing transactions run one at a time, so
  // begin(true) waits while another one is open. A thread holds at most one
  // transaction at a time (a second begin() on the same thread may wait for
  // the first forever).
  virtual std::unique_ptr<StorageTransaction> begin(bool write, Durability durability = Durability::Full) = 0;
};

}  // namespace corvane::server
