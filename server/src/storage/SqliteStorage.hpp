#pragma once

#include <string>

#include "storage/SqliteDatabase.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

// The embedded storage: one SQLite file in WAL mode (readers never wait for
// the writer) with foreign keys on, migrated to the current schema when
// opened. ":memory:" gives a private in-memory database for tests.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path);

  // The schema version the database is at after opening.
  int schemaVersion();

  void begin(bool write) override;
  void commit() override;
  void rollback() override;

  std::optional<UserRecord> findUser(std::int64_t id) override;
  std::optional<UserRecord> findUserByEmail(const std::string& email) override;
  std::int64_t insertUser(const UserRecord& user) override;

  void insertPhoneSession(const PhoneSessionRecord& session) override;
  std::optional<PhoneSessionRecord> findPhoneSession(const std::string& tokenDigest) override;
  void bindPhoneSession(const std::string& tokenDigest, std::int64_t mobileDeviceId) override;
  void insertPairingCode(const PairingCodeRecord& code) override;
  std::optional<PairingCodeRecord> findPairingCode(const std::string& code) override;
  void markPairingCodeUsed(const std::string& code, const std::string& usedAt) override;

  std::optional<MacDeviceRecord> findMac(std::int64_t id) override;
  std::vector<MacDeviceRecord> listMacs(std::int64_t userId) override;
  std::int64_t insertMac(const MacDeviceRecord& mac) override;
  void updateMac(const MacDeviceRecord& mac) override;

  std::optional<MobileDeviceRecord> findMobile(std::int64_t id) override;
  std::optional<MobileDeviceRecord> findMobileByUuid(std::int64_t userId, const std::string& uuid) override;
  std::vector<MobileDeviceRecord> listMobiles(std::int64_t userId) override;
  std::int64_t insertMobile(const MobileDeviceRecord& mobile) override;
  void updateMobile(const MobileDeviceRecord& mobile) override;
  void deleteMobile(std::int64_t id) override;

  std::vector<TrustedNetworkRecord> listTrustedNetworks(std::int64_t macDeviceId) override;
  void addTrustedNetwork(const TrustedNetworkRecord& network) override;
  void deleteTrustedNetwork(std::int64_t macDeviceId, const std::string& ssid) override;

  std::int64_t insertAlert(const AlertRecord& alert) override;
  std::optional<AlertRecord> findAlert(std::int64_t id) override;
  std::vector<AlertRecord> listAlerts(std::int64_t userId, std::optional<std::int64_t> macDeviceId,
                                      int limit) override;
  std::int64_t insertRequestResult(const RequestResultRecord& result) override;
  std::vector<RequestResultRecord> listRequestResults(std::int64_t macDeviceId, int limit) override;

 private:
  void migrate();
  SqliteDatabase db_;
};

}  // namespace corvane::server
