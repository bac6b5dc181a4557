#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace tc {

/// One GET started by HttpClient. Filled in by HttpClient::poll() on the main thread; until
/// isDone() the other accessors return empty values. Dropping the last shared_ptr to an
/// unfinished request cancels its transfer at the next poll.
class WebRequest {
 public:
  enum class Kind { Text, Image };

  const std::string& url() const { return url_; }
  Kind kind() const { return kind_; }
  bool isDone() const { return done_; }

  /// True when no usable HTTP response arrived: malformed address, refused scheme (also on a
  /// redirect), connection or DNS failure, time-out, body over the size cap, or an image that
  /// is too large or does not decode. An error status (404, 500) is not a network error.
  bool networkError() const { return networkError_; }

  /// HTTP status of the final response after redirects; 0 when none was received.
  long status() const { return status_; }

  /// The response body. For image requests it is kept only when no image was decoded (error
  /// statuses, broken images), so the caller can still read what the server said.
  const std::string& text() const { return text_; }

  /// Decoded picture of an image request with a 2xx status: width x height pixels, 4 bytes
  /// each (R, G, B, A), rows top to bottom. Empty otherwise. Requests for the same address share
  /// one decoded picture.
  bool hasImage() const { return image_ != nullptr; }
  int width() const { return image_ ? image_->width : 0; }
  int height() const { return image_ ? image_->height : 0; }
  const std::vector<std::uint8_t>& rgba() const {
    static const std::vector<std::uint8_t> none;
    return image_ ? image_->rgba : none;
  }
  const std::shared_ptr<const Image>& image() const { return image_; }

  /// Human-readable reason of a network error; empty otherwise.
  const std::string& error() const { return error_; }

 private:
  friend class HttpClient;
  WebRequest(std::string url, Kind kind) : url_(std::move(url)), kind_(kind) {}

  std::string url_;
  Kind kind_;
  bool done_ = false;
  bool networkError_ = false;
  long status_ = 0;
  std::string text_;
  std::shared_ptr<const Image> image_;
  std::string error_;
};

}  // namespace tc
