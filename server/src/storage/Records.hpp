#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Plain records that cross the storage interface. Optional members are
// values the service has not been told yet.
namespace corvane::server {

struct UserRecord {
  std::int64_t id = 0;
  std::string name;
  std::string email;
  std::string passwordHash;
  std::string createdAt;
};

struct MacDeviceRecord {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::string name;
  std::string targetType;
  std::string hardwareUuid;
  std::string appVersion;
  std::string osVersion;
  std::string sessionTokenDigest;

  double rssiLockThreshold = -75.0;
  double rssiUnlockThreshold = -60.0;
  std::string thresholdsUpdatedAt;
  std::string thresholdsUpdatedBy;

  std::optional<std::int64_t> pairedMobileId;
  std::optional<std::string> sharedSecret;

  bool requireUnlockConfirmation = true;
  bool supervisionEnabled = true;
  bool requirePasswordForSupervision = false;

  std::optional<std::string> lockRequestedAt;
  std::optional<std::string> captureRequestedAt;
  std::optional<std::string> unlockRequestedAt;
  std::optional<std::string> supervisionRequestedAt;
  std::optional<std::string> pendingUnlockConfirmation;
  bool supervisionRequestedEnabled = true;
  std::optional<std::string> pendingSupervisionConfirmation;

  // Latest reports.
  std::optional<std::string> status;  // "locked" / "unlocked"
  std::optional<bool> lidClosed;
  std::optional<bool> isCharging;
  std::optional<std::string> statusUpdatedAt;
  std::string telemetryJson = "{}";  // latest value of every RSSI-report member
  std::optional<std::string> telemetryUpdatedAt;
  std::optional<std::string> pushToken;

  std::string createdAt;
  std::string updatedAt;
};

// A desktop with the BLE UUID of the phone it is paired with (when that
// phone still exists): everything a configuration poll answers, in one read.
struct PolledMacRecord {
  MacDeviceRecord mac;
  std::optional<std::string> pairedPhoneUuid;
};

struct MobileDeviceRecord {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::string blePeripheralUuid;
  std::optional<std::string> platform;
  std::optional<std::string> deviceName;
  std::optional<std::string> customName;
  std::optional<std::string> deviceModel;
  std::optional<std::string> systemVersion;
  std::optional<std::string> appVersion;
  std::optional<std::int64_t> batteryLevel;
  std::optional<bool> isCharging;
  std::optional<std::int64_t> freeStorageBytes;
  std::optional<std::int64_t> totalStorageBytes;
  std::optional<std::string> statusUpdatedAt;
  std::string createdAt;
};

// A phone's login: the user it belongs to and, once the phone registered
// itself, the phone record it speaks for.
struct PhoneSessionRecord {
  std::string tokenDigest;
  std::int64_t userId = 0;
  std::optional<std::int64_t> mobileDeviceId;
  std::string createdAt;
  std::string lastUsedAt;  // to the hour or so; the session expires counting from it
};

struct PairingCodeRecord {
  std::string code;
  std::int64_t userId = 0;
  std::string expiresAt;
  std::optional<std::string> usedAt;
  std::string createdAt;
};

struct TrustedNetworkRecord {
  std::int64_t macDeviceId = 0;
  std::string ssid;
  std::string createdAt;
};

struct AlertRecord {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::optional<std::int64_t> macDeviceId;
  std::string alertType;
  std::string title;
  std::string message;
  std::optional<std::string> image;  // JPEG bytes; left empty in listings
  bool hasImage = false;
  std::string createdAt;
};

// The outcome the desktop reported for a capture, unlock or supervision
// request.
struct RequestResultRecord {
  std::int64_t id = 0;
  std::int64_t macDeviceId = 0;
  std::string kind;  // "capture", "unlock", "supervision"
  std::optional<std::string> requestedAt;
  bool success = false;
  std::optional<std::string> reason;
  std::string reportedAt;
};

}  // namespace corvane::server
