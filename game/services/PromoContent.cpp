/*
 * Turns finished web requests and shipped picture files into what the promotion code keeps: a
 * shared image, a trimmed link, or a plain yes or no. picture and answered share one failure path,
 * reportFailure, which writes both a log line and an analytics report, so their callers need only
 * skip the entry. Nothing is kept between calls.
 */
#include "game/services/PromoContent.h"

#include <filesystem>

#include "game/services/Analytics.h"
#include "platform/core/Log.h"
#include "platform/net/WebRequest.h"

namespace tc {

namespace {

/// A finished download that brought nothing usable is logged with its address and reported (by
/// the kind of failure only: the address stays out of analytics).
void reportFailure(const WebRequest& request, const char* what) {
  // A request still running has not failed yet: the caller gets null or false, and nothing is
  // reported.
  if (!request.isDone()) return;
  // The first cause that fits wins: a 404 gives http_404, since 404 / 100 is 4, and what is used
  // only for a 2xx answer that could not be used.
  std::string detail = request.networkError()        ? std::string("network")
                       : request.status() / 100 != 2 ? "http_" + std::to_string(request.status())
                                                     : std::string(what);
  Log::plain("promotion download from " + PromoContent::forLog(request.url()) +
             " brought nothing: " + detail);
  Analytics::reportError("promo_download_failed", detail);
}

}  // namespace

std::shared_ptr<const Image> PromoContent::shippedPicture(const std::string& contentDir,
                                                          const std::string& file, std::string* why) {
  const std::filesystem::path relative(file);
  bool inside = !relative.empty() && relative.is_relative();
  // Judged part by part: a/../b.png is refused even though it would stay inside, while a..b.png
  // passes.
  for (const auto& part : relative)
    if (part == "..") inside = false;
  if (!inside) {
    *why = "not a file inside the content folder";
    return nullptr;
  }
  std::string error;
  auto image = loadImage((std::filesystem::path(contentDir) / relative).string(), &error);
  if (!image || image->empty()) {
    *why = error.empty() ? "empty picture" : error;
    return nullptr;
  }
  return std::make_shared<const Image>(std::move(*image));
}

std::shared_ptr<const Image> PromoContent::picture(const WebRequest& request) {
  if (!request.isDone() || request.networkError() || !request.hasImage()) {
    reportFailure(request, "not_a_picture");
    return nullptr;
  }
  return request.image();  // shared with every request for the same address, never copied
}

std::string PromoContent::forLog(const std::string& body) {
  constexpr std::size_t kShown = 120;
  std::string shown = body.substr(0, kShown);
  // Line breaks and other control characters become spaces, so a body cannot start a log line of
  // its own.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  if (body.size() > kShown) shown += "... (" + std::to_string(body.size()) + " bytes)";
  return shown;
}

bool PromoContent::answered(const WebRequest& request) {
  const bool ok =
      request.isDone() && !request.networkError() && request.status() >= 200 && request.status() < 300;
  if (!ok) reportFailure(request, "no_answer");
  return ok;
}

std::string PromoContent::link(const std::string& body) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = body.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  const size_t end = body.find_last_not_of(space);
  // For two spaces, ab and a newline, begin is 2 and end is 3, which gives a length of 2.
  return body.substr(begin, end - begin + 1);
}

}  // namespace tc
