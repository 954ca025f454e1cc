#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/SqliteDatabase.hpp"
#include "storage/Storage.hpp"

namespace corvane::server {

// The embedded storage: one SQLite file in WAL mode with foreign keys on,
// migrated to the current schema when opened.
//
// Writing transactions share one connection and run one at a time. Reading
// transactions each borrow a connection of their own from a pool (opened on
// demand, as many as there are readers at once), so in WAL mode they never
// wait for the writer or for each other. ":memory:" (or "") gives a private
// in-memory database for tests; as SQLite cannot share one between
// connections, every transaction then runs on a single connection, one at a
// time.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path);
  ~SqliteStorage() override;

  // The schema version the database is at after opening.
  int schemaVersion();

  std::unique_ptr<StorageTransaction> begin(bool write, Durability durability = Durability::Full) override;

 private:
  friend class SqliteTransaction;
  void migrate();
  std::unique_ptr<SqliteDatabase> takeReader();
  void giveBackReader(std::unique_ptr<SqliteDatabase> reader);

  std::string path_;
  bool inMemory_;
  std::mutex writerMutex_;
  SqliteDatabase writer_;
  Durability writerDurability_ = Durability::Full;  // guarded by writerMutex_
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<SqliteDatabase>> idleReaders_;
};

}  // namespace corvane::server
