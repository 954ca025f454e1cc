#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace corvane::server {

// A prepared statement borrowed from SqliteDatabase's cache. Binding is by
// position in call order (bind() advances), so a row mapping reads like the
// column list it fills. reset() happens on destruction, which returns the
// statement to the cache in a clean state.
class SqliteStatement {
 public:
  explicit SqliteStatement(sqlite3_stmt* statement);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bind(std::int64_t value);
  SqliteStatement& bind(double value);
  SqliteStatement& bind(bool value);
  SqliteStatement& bind(std::string_view value);
  SqliteStatement& bind(const std::string& value) { return bind(std::string_view(value)); }
  SqliteStatement& bind(const char* value) { return bind(std::string_view(value)); }
  SqliteStatement& bindBlob(std::string_view bytes);
  SqliteStatement& bindNull();
  template <typename T>
  SqliteStatement& bind(const std::optional<T>& value) {
    return value ? bind(*value) : bindNull();
  }

  // Steps once: true when a row is available.
  bool step();
  // Steps to completion (statements without result rows).
  void run();

  // Column readers, also positional: each call reads the next column.
  std::int64_t int64();
  double real();
  bool boolean();
  std::string text();
  std::optional<std::int64_t> optionalInt64();
  std::optional<bool> optionalBoolean();
  std::optional<std::string> optionalText();
  std::optional<std::string> optionalBlob();

 private:
  bool isNull() const;
  sqlite3_stmt* statement_;
  int bindIndex_ = 1;
  int columnIndex_ = 0;
};

}  // namespace corvane::server
