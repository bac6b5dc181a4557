#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/WebRequest.h"

namespace tc {

/// Limits applied to every request started after they are set.
struct HttpLimits {
  std::chrono::milliseconds connectTimeout{5000};
  /// Whole transfer, redirects included.
  std::chrono::milliseconds totalTimeout{15000};
  /// Body size caps in bytes; a body of exactly the cap is accepted.
  std::size_t maxTextBytes = std::size_t{2} << 20;
  std::size_t maxImageBytes = std::size_t{8} << 20;
  /// Largest accepted image width and height, in pixels.
  int maxImageSide = 4096;
  /// Decoded pictures kept by the client, all together, in bytes of RGBA pixels: a picture that
  /// would take more than what is left is refused (a 4096 x 4096 one needs 64 MB).
  std::size_t maxImageMemory = std::size_t{32} << 20;
  int maxRedirects = 5;
};

/// Text and image GETs over http and https, driven by poll() from the frame loop; poll() never
/// waits on the network or on a decode. Pictures are decoded on a thread of the client's own,
/// once per address: requests for an address already fetched or being fetched share its
/// picture. The client owns all transfers; destroying it finishes every unfinished request as a
/// network error ("cancelled"). Main thread only.
class HttpClient {
 public:
  explicit HttpClient(HttpLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void setLimits(const HttpLimits& limits) { limits_ = limits; }
  const HttpLimits& limits() const { return limits_; }

  /// Starts a GET whose body is returned as text(). A malformed address or a scheme other
  /// than http/https gives a request that is already done, as a network error, and nothing
  /// is sent. `headers` are extra request lines ("Name: value"); one holding a line break is
  /// left out.
  std::shared_ptr<WebRequest> getText(const std::string& url, const std::vector<std::string>& headers = {});
  /// As getText(), and a 2xx body is decoded into rgba(); see WebRequest.
  std::shared_ptr<WebRequest> getImage(const std::string& url);

  /// Advances all transfers without blocking and completes the finished ones. Transfers
  /// whose request nobody holds any more are cancelled here.
  void poll();

  /// Transfers and decodes not yet completed or cancelled.
  std::size_t inFlight() const;

  /// Called once per request when it ends, with the address asked for and one of:
  /// "status <code>", "error: <reason>", "refused: <reason>", "cancelled".
  std::function<void(const std::string& url, const std::string& outcome)> onTrace;

  /// Checks an address before any request: the rule of isWebAddress() with at most 8192
  /// bytes. On refusal puts the reason in *why.
  static bool isFetchable(const std::string& url, std::string* why);

 private:
  struct Transfer;
  struct Impl;

  std::shared_ptr<WebRequest> start(const std::string& url, WebRequest::Kind kind,
                                    const std::vector<std::string>& headers);
  void complete(Transfer& transfer, int curlCode);
  void collectDecodes();
  void finishWithError(WebRequest& request, std::string error, const std::string& tracePrefix);
  void trace(const std::string& url, const std::string& outcome);

  HttpLimits limits_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tc
