/*
 * Sends one signed batch over libcurl and condenses the answer into a Result. post() builds a new
 * handle and header list per call and blocks in curl_easy_perform, while the callbacks fill a
 * local Response and poll the abort flag. Transport failures come back as values in Result::error,
 * with complete left false. A caller decides delivery through acknowledges(), which needs the
 * status, the completeness and the body to agree.
 */
#include "platform/sdk/AnalyticsUploader.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "platform/wire/AnalyticsWire.h"

namespace tc::sdk {
namespace {

constexpr std::size_t kMaxResponseBytes = 64 * 1024;

struct Response {
  std::string body;
  std::optional<std::chrono::seconds> retryAfter;
};

// Runs once per received chunk, so the limit is tested against the running total. Returning a
// count other than size * n makes curl fail the transfer, which leaves complete false even when
// the status was 200.
std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* r = static_cast<Response*>(user);
  if (r->body.size() + size * n > kMaxResponseBytes) return 0;  // an answer that long is no acknowledgement
  r->body.append(data, size * n);
  return size * n;
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// Gets one whole header line per call, line ending included, and must return its full length or
// curl stops the transfer. "Retry-After: 120\r\n" matches on its first 12 characters in any case,
// and the remaining " 120\r\n" trims to 120 seconds.
std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* r = static_cast<Response*>(user);
  const std::string line(data, size * n);
  constexpr char kName[] = "retry-after:";
  if (line.size() > sizeof kName - 1) {
    std::string name = line.substr(0, sizeof kName - 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == kName) {
      const std::string value = trim(line.substr(sizeof kName - 1));
      // At most nine digits, so stol cannot overflow even a 32-bit long. Other values are tried as
      // an HTTP date, and one that does not parse leaves retryAfter unset.
      if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos && value.size() < 10) {
        r->retryAfter = std::chrono::seconds(std::stol(value));
      } else if (const time_t when = curl_getdate(value.c_str(), nullptr); when > 0) {
        const auto left = when - std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        // A date already past means a wait of zero, not a negative one.
        r->retryAfter = std::chrono::seconds(left > 0 ? left : 0);
      }
    }
  }
  return size * n;
}

// A nonzero return makes curl abort the transfer; without a flag the request runs to its end or
// its time-out.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const std::atomic<bool>*>(user);
  return abort && abort->load() ? 1 : 0;
}

}  // namespace

bool AnalyticsUploader::Result::acknowledges(const std::string& ack) const {
  return ok() && complete && wire::answerAcknowledges(body, ack);
}

AnalyticsUploader::AnalyticsUploader(std::string url, std::string gameKey, std::string secretKey)
    : url_(std::move(url)), gameKey_(std::move(gameKey)), secretKey_(std::move(secretKey)) {}

void AnalyticsUploader::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
  connect_ = connect;
  total_ = total;
}

bool AnalyticsUploader::acceptedUrl(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    const std::string p(prefix);
    if (url.size() <= p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    }
    return true;
  };
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ') return false;
  }
  return startsWith("http://") || startsWith("https://");
}

AnalyticsUploader::Result AnalyticsUploader::post(const std::string& body) const {
  Result result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.error = "cannot start a request";
    return result;
  }
  const std::string contentType = std::string("Content-Type: ") + wire::kContentType;
  // The signature covers exactly the bytes posted below, so body must not be altered between here
  // and the send.
  const std::string authorization = std::string(wire::kSignatureHeader) + ": " + wire::sign(secretKey_, body);
  const std::string gameKey = std::string(wire::kGameKeyHeader) + ": " + gameKey_;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, contentType.c_str());
  headers = curl_slist_append(headers, authorization.c_str());
  headers = curl_slist_append(headers, gameKey.c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

  Response response;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  // Keeps curl from using signals for time-outs, which is unsuitable in a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // curl keeps only the pointer, so body must outlive the transfer.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_.count()));
  // This limit spans the whole request, connecting included.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total_.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);
  // Progress calls are off by default; without this onProgress would never run and the abort flag
  // would have no effect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, abort_);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  // Read even after a failure: an answer cut off midway still has its status, and complete tells
  // the two cases apart.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  result.status = status;
  result.retryAfter = response.retryAfter;
  result.complete = code == CURLE_OK;
  result.body = std::move(response.body);
  if (code != CURLE_OK) {
    // The buffer can stay empty on some failures, so the code's general text stands in.
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return result;
}

}  // namespace tc::sdk
