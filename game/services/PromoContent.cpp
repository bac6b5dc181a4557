#include "game/services/PromoContent.h"

#include "platform/net/WebRequest.h"

namespace tc {

std::shared_ptr<const Image> PromoContent::picture(const WebRequest& request) {
  if (!request.isDone() || request.networkError() || !request.hasImage()) return nullptr;
  auto image = std::make_shared<Image>();
  image->width = request.width();
  image->height = request.height();
  image->rgba = request.rgba();
  return image;
}

bool PromoContent::answered(const WebRequest& request) {
  return request.isDone() && !request.networkError() && request.status() >= 200 && request.status() < 300;
}

std::string PromoContent::link(const std::string& body) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = body.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  const size_t end = body.find_last_not_of(space);
  return body.substr(begin, end - begin + 1);
}

}  // namespace tc
