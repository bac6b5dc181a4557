#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/net/ImageDecoder.h"
#include "platform/net/WebAddress.h"

namespace tc {

namespace {

/// Longest address accepted for a request, in bytes.
constexpr std::size_t kMaxUrlLength = 8192;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// The user's proxy exceptions plus the loopback addresses: local traffic never goes
/// through a proxy.
std::string noProxyList() {
  const char* env = std::getenv("no_proxy");
  if (!env || !*env) env = std::getenv("NO_PROXY");
  std::string list = env ? env : "";
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.1,::1";
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string describe(CURLcode code, const char* errorBuffer) {
  return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
}

}  // namespace

struct HttpClient::Transfer {
  CURL* easy = nullptr;
  std::weak_ptr<WebRequest> request;
  std::string url;
  WebRequest::Kind kind = WebRequest::Kind::Text;
  std::string body;
  std::size_t cap = 0;
  bool overCap = false;
  int maxImageSide = 0;
  int maxRedirects = 0;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::string noProxy;

  void release(Transfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
};

HttpClient::HttpClient(HttpLimits limits) : limits_(limits), impl_(std::make_unique<Impl>()) {
  initCurlOnce();
  impl_->multi = curl_multi_init();
  impl_->noProxy = noProxyList();
}

HttpClient::~HttpClient() {
  // No trace here: whoever set onTrace may already be gone when the client is torn down.
  for (auto& t : impl_->transfers) {
    impl_->release(*t);
    if (auto request = t->request.lock()) {
      request->done_ = true;
      request->networkError_ = true;
      request->error_ = "cancelled: web client shut down";
    }
  }
  impl_->transfers.clear();
  curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<WebRequest> HttpClient::getText(const std::string& url) {
  return start(url, WebRequest::Kind::Text);
}

std::shared_ptr<WebRequest> HttpClient::getImage(const std::string& url) {
  return start(url, WebRequest::Kind::Image);
}

std::size_t HttpClient::inFlight() const {
  return impl_->transfers.size();
}

bool HttpClient::isFetchable(const std::string& url, std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (!isWebAddress(url, kMaxUrlLength, why)) return false;
  CURLU* parsed = curl_url();
  // The transfer library must read the address the same way: no host or scheme of its own.
  CURLUcode rc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  std::string scheme, host;
  if (rc == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = lower(part);
    curl_free(part);
    part = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) host = part;
    curl_free(part);
  }
  curl_url_cleanup(parsed);
  if (rc != CURLUE_OK) return refuse(std::string("malformed address: ") + curl_url_strerror(rc));
  if (scheme != "http" && scheme != "https")
    return refuse("scheme '" + scheme + "' not allowed (http and https only)");
  if (host.empty()) return refuse("address without a host");
  return true;
}

std::shared_ptr<WebRequest> HttpClient::start(const std::string& url, WebRequest::Kind kind) {
  std::shared_ptr<WebRequest> request(new WebRequest(url, kind));
  std::string why;
  if (!isFetchable(url, &why)) {
    finishWithError(*request, why, "refused: ");
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->url = url;
  t->kind = kind;
  t->cap = kind == WebRequest::Kind::Image ? limits_.maxImageBytes : limits_.maxTextBytes;
  t->maxImageSide = limits_.maxImageSide;
  t->maxRedirects = limits_.maxRedirects;
  t->easy = curl_easy_init();
  if (!t->easy) {
    finishWithError(*request, "could not create a transfer", "error: ");
    return request;
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Appends to the body, or stops the transfer once it would exceed the cap, whatever
  // Content-Length claimed.
  size_t (*writeBody)(char*, size_t, size_t, void*) = [](char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n > self->cap - self->body.size()) {
      self->overCap = true;
      return size_t{0};
    }
    self->body.append(data, n);
    return n;
  };
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits_.maxRedirects));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(1, limits_.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max<long>(1, limits_.totalTimeout.count()));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOPROXY, impl_->noProxy.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, "ThrottleCity/" TC_VERSION);
  // No CURLOPT_ACCEPT_ENCODING: bodies arrive as sent, so the cap counts real bytes and a
  // small compressed body cannot inflate past it.
  if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    finishWithError(*request, "could not start the transfer", "error: ");
    return request;
  }
  impl_->transfers.push_back(std::move(t));
  return request;
}

void HttpClient::poll() {
  auto& transfers = impl_->transfers;
  std::vector<std::string> cancelled;
  for (auto it = transfers.begin(); it != transfers.end();) {
    if ((*it)->request.expired()) {
      impl_->release(**it);
      cancelled.push_back((*it)->url);
      it = transfers.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& url : cancelled) trace(url, "cancelled");
  if (transfers.empty()) return;

  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto found = std::find_if(transfers.begin(), transfers.end(),
                              [easy = msg->easy_handle](const auto& t) { return t->easy == easy; });
    if (found == transfers.end()) continue;
    std::unique_ptr<Transfer> t = std::move(*found);
    transfers.erase(found);
    const CURLcode code = msg->data.result;  // msg is invalid once the handle is removed
    complete(*t, code);
    impl_->release(*t);
  }
}

void HttpClient::complete(Transfer& t, int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  auto request = t.request.lock();
  if (!request) {
    trace(t.url, "cancelled");
    return;
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  request->status_ = status;
  if (code != CURLE_OK) {
    std::string error;
    if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
      error = "body too large (over " + std::to_string(t.cap) + " bytes)";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      error = "timed out: " + describe(code, t.errorBuffer);
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
      error = "refused scheme: " + describe(code, t.errorBuffer);
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
      error = "too many redirects (max " + std::to_string(t.maxRedirects) + ")";
    } else {
      error = describe(code, t.errorBuffer);
    }
    finishWithError(*request, error, "error: ");
    return;
  }
  const bool success = status >= 200 && status < 300;
  if (t.kind == WebRequest::Kind::Image && success) {
    DecodedImage image;
    std::string why;
    if (!decodeImage(t.body, t.maxImageSide, image, &why)) {
      request->text_ = std::move(t.body);
      finishWithError(*request, why, "error: ");
      return;
    }
    request->width_ = image.width;
    request->height_ = image.height;
    request->rgba_ = std::move(image.rgba);
  } else {
    request->text_ = std::move(t.body);
  }
  request->done_ = true;
  trace(t.url, "status " + std::to_string(status));
}

void HttpClient::finishWithError(WebRequest& request, std::string error, const std::string& tracePrefix) {
  request.done_ = true;
  request.networkError_ = true;
  request.error_ = std::move(error);
  trace(request.url_, tracePrefix + request.error_);
}

void HttpClient::trace(const std::string& url, const std::string& outcome) {
  if (onTrace) onTrace(url, outcome);
}

}  // namespace tc
