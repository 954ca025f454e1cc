#include "storage/SqliteStorage.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "storage/SqliteMigrations.hpp"
#include "storage/SqliteTransaction.hpp"

namespace corvane::server {
namespace {

bool isInMemory(const std::string& path) {
  return path.empty() || path == ":memory:";
}

// SQLite's memory statistics take a process-wide mutex on every allocation,
// which every reader thread would queue on. They can only be turned off
// before SQLite is first used; later it is too late and nothing changes.
SqliteDatabase openConfigured(const std::string& path) {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  return SqliteDatabase(path);
}

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path)
    : path_(path), inMemory_(isInMemory(path)), writer_(openConfigured(path)) {
  // FULL: in WAL mode NORMAL may lose the last commits on power loss, and
  // those hold account state and secrets (new accounts, tokens, pairings).
  // secure_delete: cleared confirmation passwords and deleted secrets are
  // overwritten instead of lingering in free pages.
  writer_.exec(
      "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL; PRAGMA secure_delete = ON;");
  migrate();
}

SqliteStorage::~SqliteStorage() = default;

int SqliteStorage::schemaVersion() {
  std::lock_guard lock(writerMutex_);
  auto s = writer_.prepare("SELECT version FROM schema_version");
  return s.step() ? static_cast<int>(s.int64()) : 0;
}

void SqliteStorage::migrate() {
  writer_.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  const auto& migrations = sqliteMigrations();
  const int current = schemaVersion();
  if (current > static_cast<int>(migrations.size())) {
    throw std::runtime_error("database schema version " + std::to_string(current) +
                             " is newer than this program knows");
  }
  for (int v = current; v < static_cast<int>(migrations.size()); ++v) {
    writer_.exec("BEGIN IMMEDIATE");
    try {
      writer_.exec(migrations[static_cast<std::size_t>(v)]);
      writer_.exec("DELETE FROM schema_version");
      writer_.prepare("INSERT INTO schema_version (version) VALUES (?)").bind(std::int64_t{v + 1}).run();
      writer_.exec("COMMIT");
    } catch (...) {
      writer_.exec("ROLLBACK");
      throw;
    }
  }
}

std::unique_ptr<StorageTransaction> SqliteStorage::begin(bool write, Durability durability) {
  if (write || inMemory_) {
    std::unique_lock lock(writerMutex_);
    // Per commit: in WAL mode a FULL commit also makes every earlier
    // NORMAL one durable, so mixing them loses nothing a FULL commit wrote.
    if (write && durability != writerDurability_) {
      writer_.exec(durability == Durability::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
      writerDurability_ = durability;
    }
    return std::make_unique<SqliteTransaction>(writer_, std::move(lock), write);
  }
  return std::make_unique<SqliteTransaction>(*this, takeReader());
}

std::unique_ptr<SqliteDatabase> SqliteStorage::takeReader() {
  {
    std::lock_guard lock(poolMutex_);
    if (!idleReaders_.empty()) {
      auto reader = std::move(idleReaders_.back());
      idleReaders_.pop_back();
      return reader;
    }
  }
  // Opened outside the pool lock: opening touches the file system.
  auto reader = std::make_unique<SqliteDatabase>(path_);
  // A reader that tried to write would be a bug; let SQLite refuse it.
  reader->exec("PRAGMA query_only = ON");
  return reader;
}

void SqliteStorage::giveBackReader(std::unique_ptr<SqliteDatabase> reader) {
  std::lock_guard lock(poolMutex_);
  idleReaders_.push_back(std::move(reader));
}

}  // namespace corvane::server
