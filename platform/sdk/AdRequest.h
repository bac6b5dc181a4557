#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tc::sdk {

/// Targeting for a first-network load. The stand-in ignores it; the default request has none.
class AdRequest {
 public:
  class Builder {
   public:
    Builder& addKeyword(std::string keyword) {
      keywords_.push_back(std::move(keyword));
      return *this;
    }
    AdRequest build() const { return AdRequest(keywords_); }

   private:
    std::vector<std::string> keywords_;
  };

  AdRequest() = default;
  const std::vector<std::string>& keywords() const { return keywords_; }

 private:
  explicit AdRequest(std::vector<std::string> keywords) : keywords_(std::move(keywords)) {}
  std::vector<std::string> keywords_;
};

}  // namespace tc::sdk
