/*
 * Owns one SQLite connection and its prepared statements. prepare compiles each distinct SQL text
 * once and keeps it in cache_ until destruction. It lends the statement out as a SqliteStatement,
 * which resets it when done. The destructor finalizes every cached statement before closing the
 * connection.
 */
#include "storage/SqliteDatabase.hpp"

#include <sqlite3.h>

#include <stdexcept>

namespace corvane::server {

SqliteDatabase::SqliteDatabase(const std::string& path) {
  // NOMUTEX drops SQLite's per-connection locking, so two threads must not use this object at the
  // same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open may still leave a handle that carries the error message and must be closed; a
    // null handle means allocation failed.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  // Another process (a backup, a second instance by mistake) may hold the
  // write lock briefly; wait for it instead of failing the request.
  sqlite3_busy_timeout(db_, 2000);
}

SqliteDatabase::~SqliteDatabase() {
  for (auto& [sql, statement] : cache_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void SqliteDatabase::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
  // The transparent hash and equal_to<> let a string_view be looked up without building a
  // std::string; a string is built only when a new entry is inserted.
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* statement = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    it = cache_.emplace(std::string(sql), statement).first;
  }
  return SqliteStatement(it->second);
}

std::int64_t SqliteDatabase::lastInsertId() const {
  // The rowid from the most recent successful INSERT on this connection.
  return sqlite3_last_insert_rowid(db_);
}

}  // namespace corvane::server
