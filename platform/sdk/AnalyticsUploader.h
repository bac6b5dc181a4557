#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace tc::sdk {

/// One POST of an analytics batch in the wire format (AnalyticsWire.h): the body signed under the secret
/// key, the game key in its header. http/https only, no redirects, time-outs.
/// Error texts never hold the secret or the signature.
class AnalyticsUploader {
 public:
  struct Result {
    long status = 0;  ///< HTTP status, 0 when no answer came
    std::optional<std::chrono::seconds> retryAfter;
    std::string error;      ///< transport failure, empty otherwise
    bool complete = false;  ///< the whole answer arrived (not cut or timed out)
    std::string body;       ///< the answer's body, at most 64 KiB
    bool ok() const { return status >= 200 && status < 300; }
    /// A 2xx answer that arrived whole and whose body acknowledges the batch of `ack`
    /// (wire::ackDigest): only then is a batch delivered.
    bool acknowledges(const std::string& ack) const;
  };

  AnalyticsUploader(std::string url, std::string gameKey, std::string secretKey);

  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  /// Aborts a request in flight once `abort` turns true.
  void setAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

  Result post(const std::string& body) const;

  /// True for an http:// or https:// address.
  static bool acceptedUrl(const std::string& url);

 private:
  std::string url_, gameKey_, secretKey_;
  std::chrono::milliseconds connect_{10000}, total_{30000};
  const std::atomic<bool>* abort_ = nullptr;
};

}  // namespace tc::sdk
