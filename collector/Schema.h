#pragma once

#include <string>
#include <vector>

namespace tc::collector {

/// One statement of a migration. Written once for both databases where their SQL agrees;
/// `postgres` holds PostgreSQL's form where it does not (empty: the same text).
struct SchemaStatement {
  std::string sql;
  std::string postgres;
  const std::string& forPostgres() const { return postgres.empty() ? sql : postgres; }
};

/// Schema version `version` is reached from `version - 1` by running `statements` in order, in
/// one transaction together with the update of schema_version.
struct Migration {
  int version = 0;
  std::string purpose;
  std::vector<SchemaStatement> statements;
};

/// Every migration, oldest first; versions run 1, 2, 3… without gaps. A released migration is
/// never edited: a change of schema is a new migration at the end.
const std::vector<Migration>& schemaMigrations();

/// The version a fully migrated database has.
int latestSchemaVersion();

/// The one-row table that records the version; created before the first migration runs. A
/// database without a row is at version 0 (empty).
inline constexpr char kCreateSchemaVersion[] =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";

/// The migrations a database at `current` lacks, in order. Throws std::runtime_error, naming both
/// versions, for a database newer than this build (it is never downgraded or touched).
std::vector<const Migration*> migrationsAfter(int current);

}  // namespace tc::collector
