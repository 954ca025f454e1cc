/*
 * Holds the schema as SQL scripts that run in order, one per schema version.
 * SqliteStorage::migrate runs each script the database lacks inside an immediate transaction and
 * records the new version number.
 */
#include "storage/SqliteMigrations.hpp"

namespace corvane::server {

// The vector is built on the first call, since function-local static initialization is
// thread-safe, and is returned by reference for the program's lifetime. Index v holds the script
// for version v+1.
const std::vector<std::string>& sqliteMigrations() {
  // Deleting a user cascades to phones, desktops, sessions, codes and alerts. Deleting a desktop
  // cascades to its trusted networks, alerts and results. Deleting a phone clears paired_mobile_id
  // on desktops and removes sessions bound to it. All of this needs foreign_keys on for the
  // connection. Emails are unique regardless of case. A phone's BLE UUID is unique per user.
  // Migration 2 adds last_used_at with a '' default because SQLite adds a NOT NULL column only
  // when it has a default. It then copies created_at into the existing rows.
  static const std::vector<std::string> migrations = {
      // 1: accounts, desktops, phones, trusted networks, alerts, results.
      R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE mobile_devices (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  ble_peripheral_uuid TEXT NOT NULL,
  platform TEXT, device_name TEXT, custom_name TEXT, device_model TEXT,
  system_version TEXT, app_version TEXT,
  battery_level INTEGER, is_charging INTEGER,
  free_storage_bytes INTEGER, total_storage_bytes INTEGER,
  status_updated_at TEXT,
  created_at TEXT NOT NULL,
  UNIQUE (user_id, ble_peripheral_uuid)
);
CREATE TABLE mac_devices (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL, target_type TEXT NOT NULL, hardware_uuid TEXT NOT NULL,
  app_version TEXT NOT NULL, os_version TEXT NOT NULL,
  session_token_digest TEXT NOT NULL,
  rssi_lock_threshold REAL NOT NULL, rssi_unlock_threshold REAL NOT NULL,
  thresholds_updated_at TEXT NOT NULL, thresholds_updated_by TEXT NOT NULL,
  paired_mobile_id INTEGER REFERENCES mobile_devices(id) ON DELETE SET NULL,
  shared_secret TEXT,
  require_unlock_confirmation INTEGER NOT NULL,
  supervision_enabled INTEGER NOT NULL,
  require_password_for_supervision INTEGER NOT NULL,
  lock_requested_at TEXT, capture_requested_at TEXT,
  unlock_requested_at TEXT, supervision_requested_at TEXT,
  pending_unlock_confirmation TEXT,
  supervision_requested_enabled INTEGER NOT NULL,
  pending_supervision_confirmation TEXT,
  status TEXT, lid_closed INTEGER, is_charging INTEGER, status_updated_at TEXT,
  telemetry TEXT NOT NULL, telemetry_updated_at TEXT,
  push_token TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL
);
CREATE INDEX mac_devices_user ON mac_devices(user_id);
CREATE TABLE phone_sessions (
  token_digest TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  mobile_device_id INTEGER REFERENCES mobile_devices(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL
);
CREATE TABLE pairing_codes (
  code TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at TEXT NOT NULL, used_at TEXT, created_at TEXT NOT NULL
);
CREATE TABLE trusted_networks (
  mac_device_id INTEGER NOT NULL REFERENCES mac_devices(id) ON DELETE CASCADE,
  ssid TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (mac_device_id, ssid)
);
CREATE TABLE alerts (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  mac_device_id INTEGER REFERENCES mac_devices(id) ON DELETE CASCADE,
  alert_type TEXT NOT NULL, title TEXT NOT NULL, message TEXT NOT NULL,
  image BLOB,
  created_at TEXT NOT NULL
);
CREATE INDEX alerts_user ON alerts(user_id, id);
CREATE TABLE request_results (
  id INTEGER PRIMARY KEY,
  mac_device_id INTEGER NOT NULL REFERENCES mac_devices(id) ON DELETE CASCADE,
  kind TEXT NOT NULL, requested_at TEXT, success INTEGER NOT NULL, reason TEXT,
  reported_at TEXT NOT NULL
);
CREATE INDEX request_results_mac ON request_results(mac_device_id, id);
)sql",
      // 2: phone sessions expire counting from their last use. Existing
      // sessions count as used when they were made.
      R"sql(
ALTER TABLE phone_sessions ADD COLUMN last_used_at TEXT NOT NULL DEFAULT '';
UPDATE phone_sessions SET last_used_at = created_at;
CREATE INDEX phone_sessions_last_used ON phone_sessions(last_used_at);
CREATE INDEX phone_sessions_mobile ON phone_sessions(mobile_device_id);
)sql",
  };
  // Entries must stay in version order, because migrate counts its way through them from the
  // stored version.
  return migrations;
}

}  // namespace corvane::server
