/*
 * Maps every StorageTransaction call onto SQL run on one SqliteDatabase connection, reached
 * through db_. Each record type has a column list with matching bind and read helpers. SELECTs put
 * id first and read it first, while INSERTs append id after the list and UPDATEs bind it last for
 * WHERE. The constructors open the SQLite transaction, commit() ends it, and the destructor rolls
 * back what was not committed and returns a pooled reader.
 */
#include "storage/SqliteTransaction.hpp"

#include "storage/SqliteStorage.hpp"

namespace corvane::server {
namespace {

// Column lists and their row mappings live side by side so that the order
// of a SELECT, an INSERT and an UPDATE can only change together.
const std::string kUserColumns = "id, name, email, password_hash, created_at";

// The getters take no column index, so the order of these calls is the column order and must
// change together with kUserColumns.
UserRecord readUser(SqliteStatement& s) {
  UserRecord u;
  u.id = s.int64();
  u.name = s.text();
  u.email = s.text();
  u.passwordHash = s.text();
  u.createdAt = s.text();
  return u;
}

// Shared by the desktop SELECT, INSERT and UPDATE. id is left out so each statement can place it
// where its parameters need it.
const std::string kMacColumns =
    "user_id, name, target_type, hardware_uuid, app_version, os_version, session_token_digest, "
    "rssi_lock_threshold, rssi_unlock_threshold, thresholds_updated_at, thresholds_updated_by, "
    "paired_mobile_id, shared_secret, require_unlock_confirmation, supervision_enabled, "
    "require_password_for_supervision, lock_requested_at, capture_requested_at, unlock_requested_at, "
    "supervision_requested_at, pending_unlock_confirmation, supervision_requested_enabled, "
    "pending_supervision_confirmation, status, lid_closed, is_charging, status_updated_at, telemetry, "
    "telemetry_updated_at, push_token, created_at, updated_at";
// Must equal the number of names in kMacColumns and of binds in bindMac. insertMac asks for one
// placeholder more, for id.
constexpr int kMacColumnCount = 32;

// Binds in kMacColumns order and leaves id unbound. The caller binds mac.id next: as the last
// VALUES parameter in insertMac, or for WHERE id = ? in updateMac.
void bindMac(SqliteStatement& s, const MacDeviceRecord& m) {
  s.bind(m.userId).bind(m.name).bind(m.targetType).bind(m.hardwareUuid).bind(m.appVersion);
  s.bind(m.osVersion).bind(m.sessionTokenDigest).bind(m.rssiLockThreshold).bind(m.rssiUnlockThreshold);
  s.bind(m.thresholdsUpdatedAt).bind(m.thresholdsUpdatedBy).bind(m.pairedMobileId).bind(m.sharedSecret);
  s.bind(m.requireUnlockConfirmation).bind(m.supervisionEnabled).bind(m.requirePasswordForSupervision);
  s.bind(m.lockRequestedAt).bind(m.captureRequestedAt).bind(m.unlockRequestedAt);
  s.bind(m.supervisionRequestedAt).bind(m.pendingUnlockConfirmation).bind(m.supervisionRequestedEnabled);
  s.bind(m.pendingSupervisionConfirmation).bind(m.status).bind(m.lidClosed).bind(m.isCharging);
  s.bind(m.statusUpdatedAt).bind(m.telemetryJson).bind(m.telemetryUpdatedAt).bind(m.pushToken);
  s.bind(m.createdAt).bind(m.updatedAt);
}

// Expects a row selected as "id, " followed by kMacColumns, so id is read first here even though
// bindMac never binds it. Nullable columns go through the optional getters.
MacDeviceRecord readMac(SqliteStatement& s) {
  MacDeviceRecord m;
  m.id = s.int64();
  m.userId = s.int64();
  m.name = s.text();
  m.targetType = s.text();
  m.hardwareUuid = s.text();
  m.appVersion = s.text();
  m.osVersion = s.text();
  m.sessionTokenDigest = s.text();
  m.rssiLockThreshold = s.real();
  m.rssiUnlockThreshold = s.real();
  m.thresholdsUpdatedAt = s.text();
  m.thresholdsUpdatedBy = s.text();
  m.pairedMobileId = s.optionalInt64();
  m.sharedSecret = s.optionalText();
  m.requireUnlockConfirmation = s.boolean();
  m.supervisionEnabled = s.boolean();
  m.requirePasswordForSupervision = s.boolean();
  m.lockRequestedAt = s.optionalText();
  m.captureRequestedAt = s.optionalText();
  m.unlockRequestedAt = s.optionalText();
  m.supervisionRequestedAt = s.optionalText();
  m.pendingUnlockConfirmation = s.optionalText();
  m.supervisionRequestedEnabled = s.boolean();
  m.pendingSupervisionConfirmation = s.optionalText();
  m.status = s.optionalText();
  m.lidClosed = s.optionalBoolean();
  m.isCharging = s.optionalBoolean();
  m.statusUpdatedAt = s.optionalText();
  m.telemetryJson = s.text();
  m.telemetryUpdatedAt = s.optionalText();
  m.pushToken = s.optionalText();
  m.createdAt = s.text();
  m.updatedAt = s.text();
  return m;
}

const std::string kMobileColumns =
    "user_id, ble_peripheral_uuid, platform, device_name, custom_name, device_model, system_version, "
    "app_version, battery_level, is_charging, free_storage_bytes, total_storage_bytes, "
    "status_updated_at, created_at";

// Same contract as bindMac: kMobileColumns order, with id left for the caller to bind last.
void bindMobile(SqliteStatement& s, const MobileDeviceRecord& m) {
  s.bind(m.userId).bind(m.blePeripheralUuid).bind(m.platform).bind(m.deviceName).bind(m.customName);
  s.bind(m.deviceModel).bind(m.systemVersion).bind(m.appVersion).bind(m.batteryLevel).bind(m.isCharging);
  s.bind(m.freeStorageBytes).bind(m.totalStorageBytes).bind(m.statusUpdatedAt).bind(m.createdAt);
}

MobileDeviceRecord readMobile(SqliteStatement& s) {
  MobileDeviceRecord m;
  m.id = s.int64();
  m.userId = s.int64();
  m.blePeripheralUuid = s.text();
  m.platform = s.optionalText();
  m.deviceName = s.optionalText();
  m.customName = s.optionalText();
  m.deviceModel = s.optionalText();
  m.systemVersion = s.optionalText();
  m.appVersion = s.optionalText();
  m.batteryLevel = s.optionalInt64();
  m.isCharging = s.optionalBoolean();
  m.freeStorageBytes = s.optionalInt64();
  m.totalStorageBytes = s.optionalInt64();
  m.statusUpdatedAt = s.optionalText();
  m.createdAt = s.text();
  return m;
}

// The seventh column is the expression image IS NOT NULL, so list queries learn whether a photo
// exists without loading it. findAlert appends image itself after these.
const std::string kAlertListColumns =
    "id, user_id, mac_device_id, alert_type, title, message, image IS NOT NULL, created_at";

AlertRecord readAlert(SqliteStatement& s) {
  AlertRecord a;
  a.id = s.int64();
  a.userId = s.int64();
  a.macDeviceId = s.optionalInt64();
  a.alertType = s.text();
  a.title = s.text();
  a.message = s.text();
  a.hasImage = s.boolean();
  a.createdAt = s.text();
  return a;
}

// For a count of 3 this gives "?, ?, ?". A count of zero or less gives an empty string.
std::string placeholders(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

// "a, b, c" -> "a = ?, b = ?, c = ?"
std::string assignments(const std::string& columns) {
  // Splits on commas and strips only leading spaces, so names must not carry trailing blanks. An
  // empty list gives an empty string.
  std::string out;
  std::size_t start = 0;
  while (start < columns.size()) {
    auto comma = columns.find(',', start);
    if (comma == std::string::npos) comma = columns.size();
    auto name = columns.substr(start, comma - start);
    name.erase(0, name.find_first_not_of(' '));
    out += (out.empty() ? "" : ", ") + name + " = ?";
    start = comma + 1;
  }
  return out;
}

// decltype(read(s)) names the row type without calling read. A statement with no rows gives an
// empty vector.
template <typename Read>
auto collect(SqliteStatement& s, Read read) {
  std::vector<decltype(read(s))> rows;
  while (s.step()) rows.push_back(read(s));
  return rows;
}

// Maps only the first row and leaves any further rows unread. With no row it returns std::nullopt.
template <typename Read>
auto first(SqliteStatement& s, Read read) -> std::optional<decltype(read(s))> {
  if (!s.step()) return std::nullopt;
  return read(s);
}

}  // namespace

// db_ is declared before reader_, so it binds to *reader before the pointer is moved. The
// pointed-to connection stays where it is, so the reference stays valid while reader_ owns it.
// owner_ is set only here, which is what later sends the connection back.
SqliteTransaction::SqliteTransaction(SqliteStorage& owner, std::unique_ptr<SqliteDatabase> reader)
    : db_(*reader), owner_(&owner), reader_(std::move(reader)) {
  // A DEFERRED transaction takes no lock until its first statement, so the snapshot starts at the
  // first read.
  db_.prepare("BEGIN DEFERRED").run();
  open_ = true;
}

// IMMEDIATE takes the write lock up front, so a writing request never fails
// half way because another process started writing; a reading transaction
// only needs a consistent snapshot.
SqliteTransaction::SqliteTransaction(SqliteDatabase& db, std::unique_lock<std::mutex> lock, bool write)
    : db_(db), lock_(std::move(lock)) {
  db_.prepare(write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED").run();
  open_ = true;
}

// Runs before the members are destroyed, so lock_ still holds the mutex during the ROLLBACK and
// unlocks only afterwards. A returned reader likewise carries no open transaction into its next
// use.
SqliteTransaction::~SqliteTransaction() {
  if (open_) {
    try {
      db_.prepare("ROLLBACK").run();
    } catch (...) {
      // SQLite may already have rolled back on its own (after a full disk,
      // say); there is nothing left to undo.
    }
  }
  // Only the reading constructor sets reader_. For the other kind this is skipped, and destroying
  // lock_ unlocks the mutex.
  if (reader_) owner_->giveBackReader(std::move(reader_));
}

// open_ is cleared only after COMMIT returns, so a COMMIT that throws leaves it set and the
// destructor still tries ROLLBACK. Statements run after a successful commit are outside any BEGIN
// on this connection.
void SqliteTransaction::commit() {
  db_.prepare("COMMIT").run();
  open_ = false;
}

std::optional<UserRecord> SqliteTransaction::findUser(std::int64_t id) {
  auto s = db_.prepare("SELECT " + kUserColumns + " FROM users WHERE id = ?");
  s.bind(id);
  return first(s, readUser);
}

std::optional<UserRecord> SqliteTransaction::findUserByEmail(const std::string& email) {
  auto s = db_.prepare("SELECT " + kUserColumns + " FROM users WHERE email = ?");
  s.bind(email);
  return first(s, readUser);
}

void SqliteTransaction::insertUser(const UserRecord& user) {
  // The five placeholders and the bind order must stay in step with kUserColumns.
  db_.prepare("INSERT INTO users (" + kUserColumns + ") VALUES (?, ?, ?, ?, ?)")
      .bind(user.id)
      .bind(user.name)
      .bind(user.email)
      .bind(user.passwordHash)
      .bind(user.createdAt)
      .run();
}

void SqliteTransaction::insertPhoneSession(const PhoneSessionRecord& session) {
  db_.prepare(
         "INSERT INTO phone_sessions (token_digest, user_id, mobile_device_id, created_at, last_used_at) "
         "VALUES (?, ?, ?, ?, ?)")
      .bind(session.tokenDigest)
      .bind(session.userId)
      .bind(session.mobileDeviceId)
      .bind(session.createdAt)
      .bind(session.lastUsedAt)
      .run();
}

std::optional<PhoneSessionRecord> SqliteTransaction::findPhoneSession(const std::string& tokenDigest) {
  auto s = db_.prepare(
      "SELECT token_digest, user_id, mobile_device_id, created_at, last_used_at FROM phone_sessions "
      "WHERE token_digest = ?");
  s.bind(tokenDigest);
  // Reads in this SELECT's own order, with token_digest first. mobile_device_id may be empty.
  return first(s, [](SqliteStatement& r) {
    PhoneSessionRecord p;
    p.tokenDigest = r.text();
    p.userId = r.int64();
    p.mobileDeviceId = r.optionalInt64();
    p.createdAt = r.text();
    p.lastUsedAt = r.text();
    return p;
  });
}

void SqliteTransaction::touchPhoneSession(const std::string& tokenDigest, const std::string& usedAt) {
  db_.prepare("UPDATE phone_sessions SET last_used_at = ? WHERE token_digest = ?").bind(usedAt).bind(tokenDigest).run();
}

void SqliteTransaction::deletePhoneSession(const std::string& tokenDigest) {
  db_.prepare("DELETE FROM phone_sessions WHERE token_digest = ?").bind(tokenDigest).run();
}

// Uses <=, so a session last used exactly at stamp goes too. Callers must pass stamp in the same
// form as the stored last_used_at values.
void SqliteTransaction::deletePhoneSessionsUnusedSince(const std::string& stamp) {
  db_.prepare("DELETE FROM phone_sessions WHERE last_used_at <= ?").bind(stamp).run();
}

// mobileDeviceId fills the first placeholder (SET) and the digest the second (WHERE).
void SqliteTransaction::bindPhoneSession(const std::string& tokenDigest, std::int64_t mobileDeviceId) {
  db_.prepare("UPDATE phone_sessions SET mobile_device_id = ? WHERE token_digest = ?")
      .bind(mobileDeviceId)
      .bind(tokenDigest)
      .run();
}

void SqliteTransaction::insertPairingCode(const PairingCodeRecord& code) {
  db_.prepare("INSERT INTO pairing_codes (code, user_id, expires_at, used_at, created_at) VALUES (?, ?, ?, ?, ?)")
      .bind(code.code)
      .bind(code.userId)
      .bind(code.expiresAt)
      .bind(code.usedAt)
      .bind(code.createdAt)
      .run();
}

std::optional<PairingCodeRecord> SqliteTransaction::findPairingCode(const std::string& code) {
  auto s = db_.prepare("SELECT code, user_id, expires_at, used_at, created_at FROM pairing_codes WHERE code = ?");
  s.bind(code);
  return first(s, [](SqliteStatement& r) {
    PairingCodeRecord p;
    p.code = r.text();
    p.userId = r.int64();
    p.expiresAt = r.text();
    p.usedAt = r.optionalText();
    p.createdAt = r.text();
    return p;
  });
}

void SqliteTransaction::markPairingCodeUsed(const std::string& code, const std::string& usedAt) {
  db_.prepare("UPDATE pairing_codes SET used_at = ? WHERE code = ?").bind(usedAt).bind(code).run();
}

std::optional<MacDeviceRecord> SqliteTransaction::findMac(std::int64_t id) {
  // Built once: every configuration poll comes through here.
  static const std::string sql = "SELECT id, " + kMacColumns + " FROM mac_devices WHERE id = ?";
  // prepare() still runs on every call; only the string building is saved.
  auto s = db_.prepare(sql);
  s.bind(id);
  return first(s, readMac);
}

std::optional<PolledMacRecord> SqliteTransaction::findMacForPoll(std::int64_t id) {
  // One statement instead of two: the paired phone's UUID comes along.
  static const std::string sql = "SELECT id, " + kMacColumns +
                                 ", (SELECT ble_peripheral_uuid FROM mobile_devices WHERE id = paired_mobile_id)"
                                 " FROM mac_devices WHERE id = ?";
  auto s = db_.prepare(sql);
  s.bind(id);
  // readMac consumes id and all 32 listed columns, so the subquery's value is the next column.
  // That value is NULL, giving an empty optional, when paired_mobile_id is NULL or names no phone.
  return first(s, [](SqliteStatement& r) {
    PolledMacRecord polled;
    polled.mac = readMac(r);
    polled.pairedPhoneUuid = r.optionalText();
    return polled;
  });
}

std::vector<MacDeviceRecord> SqliteTransaction::listMacs(std::int64_t userId) {
  auto s = db_.prepare("SELECT id, " + kMacColumns + " FROM mac_devices WHERE user_id = ? ORDER BY id");
  s.bind(userId);
  return collect(s, readMac);
}

void SqliteTransaction::insertMac(const MacDeviceRecord& mac) {
  // id comes after the 32 listed columns, so bindMac fills the first 32 placeholders and mac.id
  // the 33rd.
  auto s = db_.prepare("INSERT INTO mac_devices (" + kMacColumns + ", id) VALUES (" +
                       placeholders(kMacColumnCount + 1) + ")");
  bindMac(s, mac);
  s.bind(mac.id).run();
}

// The two flags are cleared by separate statements, each judged by its own request stamp, inside
// the same transaction. A row whose request stamp is NULL fails the <= test and keeps its
// confirmation.
void SqliteTransaction::clearConfirmationsRequestedBefore(const std::string& stamp) {
  db_.prepare(
         "UPDATE mac_devices SET pending_unlock_confirmation = NULL "
         "WHERE pending_unlock_confirmation IS NOT NULL AND unlock_requested_at <= ?1")
      .bind(stamp)
      .run();
  db_.prepare(
         "UPDATE mac_devices SET pending_supervision_confirmation = NULL "
         "WHERE pending_supervision_confirmation IS NOT NULL AND supervision_requested_at <= ?1")
      .bind(stamp)
      .run();
}

void SqliteTransaction::updateMac(const MacDeviceRecord& mac) {
  // Rewrites every listed column, so the record must carry all current values, not just the
  // changed ones. An id that matches no row updates nothing.
  auto s = db_.prepare("UPDATE mac_devices SET " + assignments(kMacColumns) + " WHERE id = ?");
  bindMac(s, mac);
  s.bind(mac.id).run();
}

std::optional<MobileDeviceRecord> SqliteTransaction::findMobile(std::int64_t id) {
  static const std::string sql = "SELECT id, " + kMobileColumns + " FROM mobile_devices WHERE id = ?";
  auto s = db_.prepare(sql);
  s.bind(id);
  return first(s, readMobile);
}

std::optional<MobileDeviceRecord> SqliteTransaction::findMobileByUuid(std::int64_t userId, const std::string& uuid) {
  auto s = db_.prepare("SELECT id, " + kMobileColumns +
                       " FROM mobile_devices WHERE user_id = ? AND ble_peripheral_uuid = ?");
  s.bind(userId).bind(uuid);
  return first(s, readMobile);
}

std::vector<MobileDeviceRecord> SqliteTransaction::listMobiles(std::int64_t userId) {
  auto s = db_.prepare("SELECT id, " + kMobileColumns + " FROM mobile_devices WHERE user_id = ? ORDER BY id");
  s.bind(userId);
  return collect(s, readMobile);
}

void SqliteTransaction::insertMobile(const MobileDeviceRecord& mobile) {
  // 15 is the 14 names in kMobileColumns plus id; it must change with that list.
  auto s = db_.prepare("INSERT INTO mobile_devices (" + kMobileColumns + ", id) VALUES (" + placeholders(15) + ")");
  bindMobile(s, mobile);
  s.bind(mobile.id).run();
}

void SqliteTransaction::updateMobile(const MobileDeviceRecord& mobile) {
  auto s = db_.prepare("UPDATE mobile_devices SET " + assignments(kMobileColumns) + " WHERE id = ?");
  bindMobile(s, mobile);
  s.bind(mobile.id).run();
}

void SqliteTransaction::deleteMobile(std::int64_t id) {
  // The secret was shared with this phone only; it must not outlive the pairing.
  db_.prepare("UPDATE mac_devices SET shared_secret = NULL WHERE paired_mobile_id = ?").bind(id).run();
  // Runs after the UPDATE above, which finds the desktops by paired_mobile_id while the phone's
  // row still exists.
  db_.prepare("DELETE FROM mobile_devices WHERE id = ?").bind(id).run();
}

std::vector<TrustedNetworkRecord> SqliteTransaction::listTrustedNetworks(std::int64_t macDeviceId) {
  // ssid breaks ties in created_at so the order is fixed.
  auto s = db_.prepare(
      "SELECT mac_device_id, ssid, created_at FROM trusted_networks WHERE mac_device_id = ? ORDER BY created_at, ssid");
  s.bind(macDeviceId);
  return collect(s, [](SqliteStatement& r) {
    TrustedNetworkRecord t;
    t.macDeviceId = r.int64();
    t.ssid = r.text();
    t.createdAt = r.text();
    return t;
  });
}

// OR IGNORE skips a row that hits a uniqueness conflict instead of throwing. Adding the same
// network twice therefore keeps the first row and its created_at.
void SqliteTransaction::addTrustedNetwork(const TrustedNetworkRecord& network) {
  db_.prepare("INSERT OR IGNORE INTO trusted_networks (mac_device_id, ssid, created_at) VALUES (?, ?, ?)")
      .bind(network.macDeviceId)
      .bind(network.ssid)
      .bind(network.createdAt)
      .run();
}

void SqliteTransaction::deleteTrustedNetwork(std::int64_t macDeviceId, const std::string& ssid) {
  db_.prepare("DELETE FROM trusted_networks WHERE mac_device_id = ? AND ssid = ?").bind(macDeviceId).bind(ssid).run();
}

std::int64_t SqliteTransaction::insertAlert(const AlertRecord& alert) {
  auto s = db_.prepare(
      "INSERT INTO alerts (user_id, mac_device_id, alert_type, title, message, image, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  // image is the sixth parameter and goes in either as a blob or as an explicit NULL, so the binds
  // after it stay in place.
  s.bind(alert.userId).bind(alert.macDeviceId).bind(alert.alertType).bind(alert.title).bind(alert.message);
  if (alert.image) {
    s.bindBlob(*alert.image);
  } else {
    s.bindNull();
  }
  s.bind(alert.createdAt).run();
  // Alert ids come from SQLite, not from the record. They are read back from the same connection
  // straight after the INSERT.
  return db_.lastInsertId();
}

std::optional<AlertRecord> SqliteTransaction::findAlert(std::int64_t id) {
  // image is selected after the list columns, so readAlert consumes the first eight columns and
  // optionalBlob the ninth.
  auto s = db_.prepare("SELECT " + kAlertListColumns + ", image FROM alerts WHERE id = ?");
  s.bind(id);
  return first(s, [](SqliteStatement& r) {
    auto alert = readAlert(r);
    alert.image = r.optionalBlob();
    return alert;
  });
}

// Each running sum covers the row itself and every newer row of this user. Example: maxCount 3,
// maxBytes 100, sizes newest first 40, 50, 30, 10. That gives n of 1 to 4 and bytes of 40, 90,
// 120, 130, so the last two go, the third for size alone. Both figures only grow with age, so once
// an alert crosses a limit every older one goes too.
void SqliteTransaction::trimAlerts(std::int64_t userId, std::size_t maxCount, std::size_t maxBytes) {
  // Newest first, with the running count and size of everything newer.
  db_.prepare(
         "DELETE FROM alerts WHERE id IN ("
         " SELECT id FROM ("
         "  SELECT id, ROW_NUMBER() OVER newest AS n,"
         "   SUM(length(title) + length(message) + coalesce(length(image), 0)) OVER newest AS bytes"
         "  FROM alerts WHERE user_id = ?1 WINDOW newest AS (ORDER BY id DESC))"
         " WHERE n > ?2 OR bytes > ?3)")
      .bind(userId)
      .bind(static_cast<std::int64_t>(maxCount))
      .bind(static_cast<std::int64_t>(maxBytes))
      .run();
}

std::vector<AlertRecord> SqliteTransaction::listAlerts(std::int64_t userId, std::optional<std::int64_t> macDeviceId,
                                                       int limit) {
  // The plain ? is parameter 1, so the three binds fill ?1, ?2 and ?3. ?2 is tested twice, and
  // when it is NULL the first test passes every row of the user.
  auto s = db_.prepare("SELECT " + kAlertListColumns +
                       " FROM alerts WHERE user_id = ? AND (?2 IS NULL OR mac_device_id = ?2) "
                       "ORDER BY id DESC LIMIT ?3");
  s.bind(userId).bind(macDeviceId).bind(std::int64_t{limit});
  return collect(s, readAlert);
}

std::int64_t SqliteTransaction::insertRequestResult(const RequestResultRecord& result) {
  db_.prepare(
         "INSERT INTO request_results (mac_device_id, kind, requested_at, success, reason, reported_at) "
         "VALUES (?, ?, ?, ?, ?, ?)")
      .bind(result.macDeviceId)
      .bind(result.kind)
      .bind(result.requestedAt)
      .bind(result.success)
      .bind(result.reason)
      .bind(result.reportedAt)
      .run();
  return db_.lastInsertId();
}

std::vector<RequestResultRecord> SqliteTransaction::listRequestResults(std::int64_t macDeviceId, int limit) {
  // Newest first by id. SQLite treats a negative LIMIT as no limit.
  auto s = db_.prepare(
      "SELECT id, mac_device_id, kind, requested_at, success, reason, reported_at FROM request_results "
      "WHERE mac_device_id = ? ORDER BY id DESC LIMIT ?");
  s.bind(macDeviceId).bind(std::int64_t{limit});
  return collect(s, [](SqliteStatement& r) {
    RequestResultRecord x;
    x.id = r.int64();
    x.macDeviceId = r.int64();
    x.kind = r.text();
    x.requestedAt = r.optionalText();
    x.success = r.boolean();
    x.reason = r.optionalText();
    x.reportedAt = r.text();
    return x;
  });
}

}  // namespace corvane::server
