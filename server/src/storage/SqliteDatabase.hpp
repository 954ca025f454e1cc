#pragma once

#include <map>
#include <string>

#include "storage/SqliteStatement.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::server {

// One SQLite connection with a cache of prepared statements (the poll
// endpoint runs the same few statements tens of thousands of times a second).
class SqliteDatabase {
 public:
  explicit SqliteDatabase(const std::string& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void exec(const std::string& sql);
  SqliteStatement prepare(const std::string& sql);
  std::int64_t lastInsertId() const;

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace corvane::server
