#pragma once
#include <memory>
#include <string>

#include "platform/render/Image.h"

namespace tc {

class WebRequest;

/// What the promotion downloads keep of a finished request.
struct PromoContent {
  /// The decoded picture of an image request that got one (size-checked and decoded by the
  /// web client), or null: network failure, error status, broken or oversized image.
  static std::shared_ptr<const Image> picture(const WebRequest& request);
  /// The shipped picture `file` (relative to `contentDir`, inside it: no absolute path, no "..")
  /// decoded, or null with the reason in *why.
  static std::shared_ptr<const Image> shippedPicture(const std::string& contentDir, const std::string& file,
                                                     std::string* why);
  /// The request got a success answer (2xx): only such a body is promotion content. An error page
  /// (a 404 or 500 with its own body) is no link and no show status.
  static bool answered(const WebRequest& request);
  /// The link held in a text body: the body without surrounding white space (a text file's
  /// final newline would otherwise make every link unopenable).
  static std::string link(const std::string& body);
  /// A response body as the log shows it: its first 120 bytes on one line, and its length when
  /// longer (a server's answer can be megabytes).
  static std::string forLog(const std::string& body);
};

}  // namespace tc
