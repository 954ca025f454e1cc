// A database written by the previous version opens with its phone sessions
// intact: they count as last used when they were made.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "storage/SqliteDatabase.hpp"
#include "storage/SqliteMigrations.hpp"
#include "storage/SqliteStorage.hpp"

namespace corvane::server::testing {
namespace {

TEST(Migration, OlderSessionsExpireCountingFromTheirCreation) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-migration-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path directory = pattern;
  const auto path = (directory / "service.db").string();
  {
    SqliteDatabase old(path);
    // Schema version 1 is recorded and only the first migration is applied, so every later
    // migration in sqliteMigrations() still has to run when SqliteStorage opens this file.
    old.exec("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (1);");
    old.exec(sqliteMigrations().at(0));
    // The inner scope destroys this connection before SqliteStorage opens the same file below.
    old.exec("INSERT INTO users VALUES (7, 'Ana', 'ana@example.com', 'h', '2025-01-01T00:00:00.000Z');"
             "INSERT INTO phone_sessions VALUES ('d1g3st', 7, NULL, '2025-01-02T03:04:05.678Z');");
  }
  {
    SqliteStorage storage(path);
    // Opening the file runs the remaining migrations, so the stored version must equal the number
    // of migrations.
    EXPECT_EQ(storage.schemaVersion(), static_cast<int>(sqliteMigrations().size()));
    const auto session = storage.begin(false)->findPhoneSession("d1g3st");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->userId, 7);
    // lastUsedAt must come out equal to the session row's creation stamp inserted above.
    EXPECT_EQ(session->lastUsedAt, "2025-01-02T03:04:05.678Z");
  }
  // The error_code overload keeps cleanup from throwing if removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

}  // namespace
}  // namespace corvane::server::testing
