/*
 * Wraps one borrowed SQLite statement with two positional cursors. bindIndex_ advances with each
 * bind and columnIndex_ with each column read, so callers bind parameters and read columns in
 * statement order. step moves to the next row and restarts column reading. The destructor resets
 * the statement and clears its bindings, so the cached statement is fresh for its next borrower.
 */
#include "storage/SqliteStatement.hpp"

#include <sqlite3.h>

#include <stdexcept>

namespace corvane::server {
namespace {

// Turns any non-OK return into an exception carrying the connection's last error message.
void check(sqlite3_stmt* statement, int rc) {
  if (rc != SQLITE_OK) {
    throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(sqlite3_db_handle(statement)));
  }
}

}  // namespace

// SQLite numbers parameters from 1 but columns from 0, which is why the two counters start
// differently.
SqliteStatement::SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}

SqliteStatement::~SqliteStatement() {
  // This runs even when an exception left a step half done, so the cached statement goes back
  // unstepped and without values.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

SqliteStatement& SqliteStatement::bind(std::int64_t value) {
  check(statement_, sqlite3_bind_int64(statement_, bindIndex_++, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(double value) {
  check(statement_, sqlite3_bind_double(statement_, bindIndex_++, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(bool value) {
  return bind(std::int64_t{value ? 1 : 0});
}

SqliteStatement& SqliteStatement::bind(std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
  check(statement_,
        sqlite3_bind_text64(statement_, bindIndex_++, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bindBlob(std::string_view bytes) {
  check(statement_, sqlite3_bind_blob64(statement_, bindIndex_++, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bindNull() {
  check(statement_, sqlite3_bind_null(statement_, bindIndex_++));
  return *this;
}

bool SqliteStatement::step() {
  // Each new row is read again from its first column.
  columnIndex_ = 0;
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code, such as a busy timeout or a constraint violation, becomes an exception.
  throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(sqlite3_db_handle(statement_)));
}

void SqliteStatement::run() {
  while (step()) {
  }
}

bool SqliteStatement::isNull() const {
  return sqlite3_column_type(statement_, columnIndex_) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64() {
  return sqlite3_column_int64(statement_, columnIndex_++);
}

double SqliteStatement::real() {
  return sqlite3_column_double(statement_, columnIndex_++);
}

bool SqliteStatement::boolean() {
  return int64() != 0;
}

std::string SqliteStatement::text() {
  // Fetching the text before its byte count makes the count describe the UTF-8 text just produced;
  // a NULL column reads as an empty string.
  const auto* data = sqlite3_column_text(statement_, columnIndex_);
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, columnIndex_));
  ++columnIndex_;
  return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

std::optional<std::int64_t> SqliteStatement::optionalInt64() {
  // A NULL still advances the cursor, so the next reader stays on its own column.
  if (isNull()) {
    ++columnIndex_;
    return std::nullopt;
  }
  return int64();
}

std::optional<bool> SqliteStatement::optionalBoolean() {
  auto value = optionalInt64();
  // Any nonzero integer reads as true.
  return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<std::string> SqliteStatement::optionalText() {
  if (isNull()) {
    ++columnIndex_;
    return std::nullopt;
  }
  return text();
}

std::optional<std::string> SqliteStatement::optionalBlob() {
  if (isNull()) {
    ++columnIndex_;
    return std::nullopt;
  }
  const auto* data = sqlite3_column_blob(statement_, columnIndex_);
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, columnIndex_));
  ++columnIndex_;
  return std::string(static_cast<const char*>(data), size);
}

}  // namespace corvane::server
