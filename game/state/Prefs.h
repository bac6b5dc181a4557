#pragma once
#include <string>

namespace tc {

/// The game's access to the settings store of the running engine: integers under string keys.
/// Without a store (bare unit tests) reads give the default and writes are dropped.
struct Prefs {
  static int getInt(const std::string& key, int def = 0);
  static void setInt(const std::string& key, int value);
  static bool hasKey(const std::string& key);
  static void save();
};

}  // namespace tc
