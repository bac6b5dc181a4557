#pragma once

#include <memory>
#include <string>

#include "collector/EventStore.h"

namespace tc::collector {

/// Whether `url` names a PostgreSQL database (postgresql:// or postgres://); anything else is the
/// path of a SQLite file.
bool isPostgresUrl(const std::string& url);

/// Opens (creating and migrating as needed) the store that `url` names. Throws StoreError naming
/// the database (never a password of the address) and what is wrong.
std::unique_ptr<EventStore> openEventStore(const std::string& url);

}  // namespace tc::collector
