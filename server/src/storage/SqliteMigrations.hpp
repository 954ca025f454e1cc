#pragma once

#include <string>
#include <vector>

namespace corvane::server {

// The schema as an ordered list of migrations; migration N (1-based) takes
// the database from schema_version N-1 to N. Append, never edit: a deployed
// database has already run the old steps.
const std::vector<std::string>& sqliteMigrations();

}  // namespace corvane::server
