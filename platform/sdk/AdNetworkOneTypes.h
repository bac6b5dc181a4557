#pragma once

#include <string>

namespace tc::sdk {

/// What the first network reports when its start-up ends.
struct InitStatus {
  bool ready = false;
  std::string message;
};

/// Why a load (or a show) of the first network failed.
struct LoadError {
  enum Code { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, NotReady = 4 };
  int code = InternalError;
  std::string message;

  /// "code 3: no fill"
  std::string toString() const { return "code " + std::to_string(code) + ": " + message; }
};

/// What a rewarded ad grants when watched to the end.
struct Reward {
  std::string type;
  double amount = 0;
};

}  // namespace tc::sdk
