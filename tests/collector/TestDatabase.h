#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/TempDir.h"

namespace tc::test {

/// The two stores a collector runs on; suites that hold for both are parameterised on it.
enum class StoreKind { Sqlite, Postgres };

inline std::string storeKindName(const testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

/// A fresh, empty database of one kind for one test: a file in a temporary folder, or a new
/// database on this process's PostgreSQL test server. When the server binaries are not installed
/// `available()` is false and `skipReason()` says why: the test skips with that message.
class TestDatabase {
 public:
  explicit TestDatabase(StoreKind kind);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool available() const { return !url_.empty(); }
  const std::string& skipReason() const { return skipReason_; }
  /// What --db takes: the SQLite file's path or the postgresql:// address.
  const std::string& url() const { return url_; }

 private:
  std::optional<TempDir> folder_;
  std::string url_, skipReason_;
};

}  // namespace tc::test

/// Skips the current test when `db` has no server to run on.
#define TC_REQUIRE_DATABASE(db) \
  if (!(db).available()) GTEST_SKIP() << (db).skipReason()
