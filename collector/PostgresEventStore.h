#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collector/EventStore.h"

namespace tc::collector {

/// The shared store: one PostgreSQL database for any number of collector processes, as many
/// instances behind a load balancer. Every batch is one transaction of
/// INSERT ... ON CONFLICT (game_key, id) DO NOTHING, so an event that two instances receive at
/// once is kept once: the second insert waits for the first transaction and then does nothing.
/// Opening migrates the schema under an advisory lock, so instances started together migrate it
/// once. Failures throw StoreError with the server's message; the address, which may hold a
/// password, is never part of one.
class PostgresEventStore : public EventStore {
 public:
  /// `url`: a libpq address, `postgresql://[user[:password]@][host][:port]/database[?params]`.
  explicit PostgresEventStore(std::string url);
  ~PostgresEventStore() override;

  std::vector<std::string> store(const StoredBatch& batch) override;
  std::int64_t eventCount(const Scope& scope) override;
  std::vector<StoreRow> read(const std::string& sql, const std::vector<SqlParam>& params) override;
  void ping() override;
  std::int64_t deleteReceivedBefore(std::int64_t cutoff, int limit) override;

  int schemaVersion();

  /// Applies migrations up to `version` only: for tests that need a database of an older schema.
  static void createAtVersion(const std::string& url, int version);

 private:
  struct Connection;  // one libpqxx connection with the insert prepared
  class Lease;
  friend class Lease;

  std::unique_ptr<Connection> connect();
  template <typename F>
  auto withConnection(const char* what, F&& f);

  std::string url_;
  std::mutex m_;
  /// Idle connections, one per thread that used the store at once; a broken one is dropped.
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace tc::collector
