#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "storage/SqliteStatement.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::server {

// One SQLite connection with a cache of prepared statements (the poll
// endpoint runs the same few statements tens of thousands of times a second).
// Used by one thread at a time.
class SqliteDatabase {
 public:
  explicit SqliteDatabase(const std::string& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  void exec(const std::string& sql);
  SqliteStatement prepare(std::string_view sql);
  std::int64_t lastInsertId() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*, Hash, std::equal_to<>> cache_;
};

}  // namespace corvane::server
