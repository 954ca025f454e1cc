/*
 * Holds one open SQLite transaction on the SqliteDatabase that db_ refers to, plus what keeps that
 * connection reserved for it. The reading constructor fills reader_ and owner_ with a connection
 * borrowed from the pool; the other one fills lock_ with the mutex of a shared connection. The
 * object is built already inside BEGIN and its overrides run the queries. Destruction rolls back
 * if needed, returns reader_ to owner_, and only then releases lock_.
 */
#pragma once

#include <mutex>
#include <optional>

#include "storage/SqliteDatabase.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

class SqliteStorage;

// A transaction on one SQLite connection: a reader from the storage's pool,
// or the one writer (whose lock it holds until it ends). Rolls back on
// destruction unless committed, then gives the connection back.
class SqliteTransaction final : public StorageTransaction {
 public:
  // A reading transaction on a pooled connection, handed back on destruction.
  SqliteTransaction(SqliteStorage& owner, std::unique_ptr<SqliteDatabase> reader);
  // A transaction on a connection guarded by `lock` (the writer, or the one
  // shared connection of an in-memory database).
  SqliteTransaction(SqliteDatabase& db, std::unique_lock<std::mutex> lock, bool write);
  ~SqliteTransaction() override;
  // With copying deleted and a user-declared destructor, no move exists either, so the rollback
  // and the hand-back each run once per transaction.
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  void commit() override;

  std::optional<UserRecord> findUser(std::int64_t id) override;
  std::optional<UserRecord> findUserByEmail(const std::string& email) override;
  void insertUser(const UserRecord& user) override;

  void insertPhoneSession(const PhoneSessionRecord& session) override;
  std::optional<PhoneSessionRecord> findPhoneSession(const std::string& tokenDigest) override;
  void bindPhoneSession(const std::string& tokenDigest, std::int64_t mobileDeviceId) override;
  void touchPhoneSession(const std::string& tokenDigest, const std::string& usedAt) override;
  void deletePhoneSession(const std::string& tokenDigest) override;
  void deletePhoneSessionsUnusedSince(const std::string& stamp) override;
  void insertPairingCode(const PairingCodeRecord& code) override;
  std::optional<PairingCodeRecord> findPairingCode(const std::string& code) override;
  void markPairingCodeUsed(const std::string& code, const std::string& usedAt) override;

  std::optional<MacDeviceRecord> findMac(std::int64_t id) override;
  std::optional<PolledMacRecord> findMacForPoll(std::int64_t id) override;
  std::vector<MacDeviceRecord> listMacs(std::int64_t userId) override;
  void insertMac(const MacDeviceRecord& mac) override;
  void updateMac(const MacDeviceRecord& mac) override;
  void clearConfirmationsRequestedBefore(const std::string& stamp) override;

  std::optional<MobileDeviceRecord> findMobile(std::int64_t id) override;
  std::optional<MobileDeviceRecord> findMobileByUuid(std::int64_t userId, const std::string& uuid) override;
  std::vector<MobileDeviceRecord> listMobiles(std::int64_t userId) override;
  void insertMobile(const MobileDeviceRecord& mobile) override;
  void updateMobile(const MobileDeviceRecord& mobile) override;
  void deleteMobile(std::int64_t id) override;

  std::vector<TrustedNetworkRecord> listTrustedNetworks(std::int64_t macDeviceId) override;
  void addTrustedNetwork(const TrustedNetworkRecord& network) override;
  void deleteTrustedNetwork(std::int64_t macDeviceId, const std::string& ssid) override;

  std::int64_t insertAlert(const AlertRecord& alert) override;
  std::optional<AlertRecord> findAlert(std::int64_t id) override;
  void trimAlerts(std::int64_t userId, std::size_t maxCount, std::size_t maxBytes) override;
  std::vector<AlertRecord> listAlerts(std::int64_t userId, std::optional<std::int64_t> macDeviceId, int limit) override;
  std::int64_t insertRequestResult(const RequestResultRecord& result) override;
  std::vector<RequestResultRecord> listRequestResults(std::int64_t macDeviceId, int limit) override;

 private:
  // Declared first so it is initialised from the reader before reader_ takes ownership.
  SqliteDatabase& db_;
  // Empty for pooled readers. For the others it keeps the connection's mutex locked until the
  // destructor has rolled back.
  std::unique_lock<std::mutex> lock_;
  // Set only by the reading constructor and used only to give reader_ back.
  SqliteStorage* owner_ = nullptr;
  std::unique_ptr<SqliteDatabase> reader_;
  // True from a successful BEGIN until COMMIT succeeds; it decides whether the destructor rolls
  // back.
  bool open_ = false;
};

}  // namespace corvane::server
