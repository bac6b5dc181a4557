#pragma once

#include <map>
#include <optional>
#include <string>

namespace tc::sdk {

/// A record of named settings under one category, handed to the second network (e.g. "gdpr" / "consent").
class MetaData {
 public:
  explicit MetaData(std::string category) : category_(std::move(category)) {}

  void set(const std::string& key, bool value) { entries_[key] = value; }
  std::optional<bool> get(const std::string& key) const;
  const std::string& category() const { return category_; }
  const std::map<std::string, bool>& entries() const { return entries_; }

 private:
  std::string category_;
  std::map<std::string, bool> entries_;
};

}  // namespace tc::sdk
