/*
 * Runs web requests alongside the frame loop: start() checks an address and hands a curl transfer
 * to one multi handle, and poll() moves all transfers forward. Text finishes in complete(); a
 * fetched picture goes from there to the Decoder thread and returns through collectDecodes() in a
 * later poll(). Requests are held weakly, so a caller cancels by dropping its pointer. Pictures
 * are shared by address, both on their way and once decoded. The decoding thread sees just its
 * jobs, never a WebRequest.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/WebAddress.h"
#include "platform/render/Image.h"

namespace tc {

namespace {

/// Longest address accepted for a request, in bytes.
constexpr std::size_t kMaxUrlLength = 8192;

// Curl's global setup must run once per process and before any handle is made, however many
// clients there are.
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
  // Curl reads "*" as "no proxy for any host" only when it is the whole list, so nothing may be
  // appended.
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.1,::1";
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Curl's buffer has the detail of this transfer but may stay empty; then the general text for the
// code serves.
std::string describe(CURLcode code, const char* errorBuffer) {
  return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
}

}  // namespace

// Curl keeps raw pointers to this object and its error buffer, so it lives on the heap and cannot
// be copied. The destructor does not free the easy handle: Impl::release has to do that first.
struct HttpClient::Transfer {
  CURL* easy = nullptr;
  // For a picture this is only the first asker; Impl::waiting decides who still wants it.
  std::weak_ptr<WebRequest> request;
  std::string url;
  WebRequest::Kind kind = WebRequest::Kind::Text;
  std::string body;
  std::size_t cap = 0;
  // Curl reports a stop by the write callback as a plain write error; this flag tells complete()
  // that size was the cause.
  bool overCap = false;
  int maxImageSide = 0;
  int maxRedirects = 0;
  curl_slist* headers = nullptr;  ///< the request's own header lines; the transfer owns them
  char errorBuffer[CURL_ERROR_SIZE] = {};
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // Curl uses the header list without copying it, so it has to outlive the easy handle. Freeing a
  // null list does nothing.
  ~Transfer() { curl_slist_free_all(headers); }
};

namespace {

/// A downloaded picture on its way through the decoding thread.
struct DecodeJob {
  std::string url;
  long status = 0;
  std::string body;
  ImageLimits limits;
  // Empty after a failed decode, which is how collectDecodes() tells failure from success.
  std::optional<Image> image;
  std::string error;
};

/// Decodes pictures one after another on a thread of its own, so the frame never waits on one.
class Decoder {
 public:
  Decoder() : thread_([this] { run(); }) {}
  ~Decoder() {
    {
      // Set under the lock so that run() cannot check stop_, miss the change and then sleep
      // through the notification. Jobs still queued are dropped; one being decoded is finished
      // before join() returns.
      std::lock_guard lk(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void push(std::unique_ptr<DecodeJob> job) {
    {
      std::lock_guard lk(m_);
      queued_.push_back(std::move(job));
    }
    wake_.notify_all();
  }
  std::vector<std::unique_ptr<DecodeJob>> takeFinished() {
    std::lock_guard lk(m_);
    std::vector<std::unique_ptr<DecodeJob>> out;
    // Swapping keeps the lock short and leaves finished_ empty for the next round.
    out.swap(finished_);
    return out;
  }

 private:
  // Holds the lock except while decoding, so push() and takeFinished() do not wait for a picture.
  void run() {
    std::unique_lock lk(m_);
    while (!stop_) {
      if (queued_.empty()) {
        // A wake-up may be spurious or mean stop, so the loop goes back and checks both conditions
        // again.
        wake_.wait(lk);
        continue;
      }
      std::unique_ptr<DecodeJob> job = std::move(queued_.front());
      queued_.pop_front();
      lk.unlock();
      job->image = decodeImage(job->body, job->limits, &job->error);
      if (job->image) job->body = std::string();  // kept only when there is no picture
      lk.lock();
      finished_.push_back(std::move(job));
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<DecodeJob>> queued_;
  std::vector<std::unique_ptr<DecodeJob>> finished_;
  bool stop_ = false;
  // Declared last, because the thread starts in the constructor and uses the members above at
  // once.
  std::thread thread_;
};

}  // namespace

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::string noProxy;
  /// Image requests by address while the picture is fetched or decoded: all get its outcome.
  std::map<std::string, std::vector<std::weak_ptr<WebRequest>>> waiting;
  /// Decoded pictures by address, with the status they came with.
  std::map<std::string, std::pair<std::shared_ptr<const Image>, long>> pictures;
  // Sum of the pixel bytes in `pictures`. Entries stay until the client is destroyed, so it only
  // grows.
  std::size_t pictureBytes = 0;
  // Pictures handed to the decoder and not yet collected, whether queued, under way or finished.
  // Changed on the client's side only, so it needs no lock.
  std::size_t decoding = 0;
  std::unique_ptr<Decoder> decoder;

  // A missing entry counts as gone. One live asker is enough to keep a shared transfer running.
  bool allGone(const std::string& url) const {
    auto it = waiting.find(url);
    if (it == waiting.end()) return true;
    return std::all_of(it->second.begin(), it->second.end(), [](const auto& w) { return w.expired(); });
  }

  // The handle has to leave the multi handle before it is cleaned up.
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
  impl_->decoder.reset();  // waits for a decode under way
  const auto cancel = [](const std::shared_ptr<WebRequest>& request) {
    // A picture's first asker is reached through its transfer and again through `waiting`; the
    // done_ check makes the second visit harmless. The pass over `waiting` also reaches requests
    // whose picture was being decoded.
    if (!request || request->done_) return;
    request->done_ = true;
    request->networkError_ = true;
    request->error_ = "cancelled: web client shut down";
  };
  for (auto& t : impl_->transfers) {
    impl_->release(*t);
    cancel(t->request.lock());
  }
  for (auto& [url, requests] : impl_->waiting)
    for (auto& w : requests) cancel(w.lock());
  impl_->transfers.clear();
  // Comes after every easy handle has been removed and freed, the order curl requires.
  curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<WebRequest> HttpClient::getText(const std::string& url,
                                                const std::vector<std::string>& headers) {
  return start(url, WebRequest::Kind::Text, headers);
}

std::shared_ptr<WebRequest> HttpClient::getImage(const std::string& url) {
  return start(url, WebRequest::Kind::Image, {});
}

// Pictures in decoding have no transfer any more, so they are added. Ten requests sharing one
// picture count as one.
std::size_t HttpClient::inFlight() const {
  return impl_->transfers.size() + impl_->decoding;
}

// Two readers must agree: isWebAddress first, then curl's own parser. `why` may be null, and is
// filled in when an address is refused.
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
    // Curl allocates each part, so it is freed at once; after a failed get it is null, which
    // curl_free accepts.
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

// Never returns null: a refused address or a failed start gives a request that is already done and
// carries its error.
std::shared_ptr<WebRequest> HttpClient::start(const std::string& url, WebRequest::Kind kind,
                                              const std::vector<std::string>& headers) {
  std::shared_ptr<WebRequest> request(new WebRequest(url, kind));
  std::string why;
  if (!isFetchable(url, &why)) {
    finishWithError(*request, why, "refused: ");
    return request;
  }
  if (kind == WebRequest::Kind::Image) {
    // Such a request is finished before the caller receives it, without touching the network.
    if (auto known = impl_->pictures.find(url); known != impl_->pictures.end()) {
      request->status_ = known->second.second;
      request->image_ = known->second.first;
      request->done_ = true;
      trace(url, "status " + std::to_string(request->status_) + " (picture already decoded)");
      return request;
    }
    auto& waiting = impl_->waiting[url];
    waiting.push_back(request);
    // Expired askers count as well: the entry lasts as long as the fetch or the decode, so a
    // newcomer can still join after the first asker has left.
    if (waiting.size() > 1) return request;  // the first request's transfer brings it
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
    impl_->waiting.erase(url);
    finishWithError(*request, "could not create a transfer", "error: ");
    return request;
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  for (const std::string& h : headers)
    if (h.find_first_of("\r\n") == std::string::npos) t->headers = curl_slist_append(t->headers, h.c_str());
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Appends to the body, or stops the transfer once it would exceed the cap, whatever
  // Content-Length claimed.
  size_t (*writeBody)(char*, size_t, size_t, void*) = [](char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The body never exceeds the cap, so the subtraction cannot wrap, whereas adding n to the size
    // could. With a cap of 100 and 90 bytes held, 10 more fit and 11 stop the transfer, because
    // returning less than n makes curl abort.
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
  // Zero would mean curl's default here and no limit at all for the total time, so both are raised
  // to at least 1 ms.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max<long>(1, limits_.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max<long>(1, limits_.totalTimeout.count()));
  // Refuses early when the server announces too large a body; the write callback covers sizes that
  // are not announced.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOPROXY, impl_->noProxy.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, "ThrottleCity/" TC_VERSION);
  // No CURLOPT_ACCEPT_ENCODING: bodies arrive as sent, so the cap counts real bytes and a
  // small compressed body cannot inflate past it.
  if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    impl_->waiting.erase(url);
    finishWithError(*request, "could not start the transfer", "error: ");
    return request;
  }
  // Moving the pointer leaves the Transfer where it is, so the addresses given to curl stay valid
  // as the vector grows.
  impl_->transfers.push_back(std::move(t));
  return request;
}

// Call it regularly, as nothing else advances a transfer or delivers a picture. Abandoned
// transfers are dropped before curl runs, so no more work goes into them.
void HttpClient::poll() {
  collectDecodes();
  auto& transfers = impl_->transfers;
  std::vector<std::string> cancelled;
  for (auto it = transfers.begin(); it != transfers.end();) {
    const bool gone =
        (*it)->kind == WebRequest::Kind::Image ? impl_->allGone((*it)->url) : (*it)->request.expired();
    if (gone) {
      impl_->release(**it);
      cancelled.push_back((*it)->url);
      if ((*it)->kind == WebRequest::Kind::Image) impl_->waiting.erase((*it)->url);
      it = transfers.erase(it);
    } else {
      ++it;
    }
  }
  // Traced after the loop, because a callback that starts a request would change `transfers` under
  // the iterator.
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
    // Taken out of the list first, so a trace callback may add transfers while this one is being
    // completed.
    std::unique_ptr<Transfer> t = std::move(*found);
    transfers.erase(found);
    const CURLcode code = msg->data.result;  // msg is invalid once the handle is removed
    complete(*t, code);
    // Has to follow complete(), which still reads the response status from the handle.
    impl_->release(*t);
  }
}

// Ends in one of four ways: nobody is left, the transfer failed, a picture goes to the decoder, or
// the body is delivered as text.
void HttpClient::complete(Transfer& t, int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  const bool image = t.kind == WebRequest::Kind::Image;
  // Everyone who asked for this address: one request, or for a picture all that joined.
  std::vector<std::shared_ptr<WebRequest>> requests;
  if (image) {
    for (auto& w : impl_->waiting[t.url])
      if (auto r = w.lock()) requests.push_back(std::move(r));
  } else if (auto r = t.request.lock()) {
    requests.push_back(std::move(r));
  }
  // The last asker can vanish after poll() made its check, for instance in a trace callback.
  if (requests.empty()) {
    if (image) impl_->waiting.erase(t.url);
    trace(t.url, "cancelled");
    return;
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    std::string error;
    // Tested before the other codes, since a stop at the cap reaches this point as an ordinary
    // write error.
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
    if (image) impl_->waiting.erase(t.url);
    for (auto& r : requests) {
      // Can be non-zero despite the error, as when the body breaks off after a 200; without a
      // response it stays 0.
      r->status_ = status;
      finishWithError(*r, error, "error: ");
    }
    return;
  }
  // A picture request answered with, say, 404 is not decoded: it ends with the status and the body
  // as text, and without a network error.
  const bool success = status >= 200 && status < 300;
  if (image && success) {
    // Decoded on the client's thread; collectDecodes() finishes the requests.
    auto job = std::make_unique<DecodeJob>();
    job->url = t.url;
    job->status = status;
    job->body = std::move(t.body);
    job->limits.maxSide = t.maxImageSide;
    // What the stored pictures leave of the budget: with 100 allowed and 70 used, 30 remain. The
    // min keeps the unsigned result at 0 instead of wrapping once the budget is spent.
    job->limits.maxBytes = limits_.maxImageMemory - std::min(limits_.maxImageMemory, impl_->pictureBytes);
    if (!impl_->decoder) impl_->decoder = std::make_unique<Decoder>();
    ++impl_->decoding;
    impl_->decoder->push(std::move(job));
    // `waiting` keeps its entry here, so requests made during the decode join it instead of
    // fetching again.
    return;
  }
  if (image) impl_->waiting.erase(t.url);
  for (auto& r : requests) {
    r->status_ = status;
    // Copied rather than moved, as several requests may share the body.
    r->text_ = t.body;
    r->done_ = true;
    trace(t.url, "status " + std::to_string(status));
  }
}

// The decoder starts with the first picture, so before that there is nothing to collect.
void HttpClient::collectDecodes() {
  if (!impl_->decoder) return;
  for (auto& job : impl_->decoder->takeFinished()) {
    --impl_->decoding;
    std::vector<std::shared_ptr<WebRequest>> requests;
    if (auto it = impl_->waiting.find(job->url); it != impl_->waiting.end()) {
      for (auto& w : it->second)
        if (auto r = w.lock()) requests.push_back(std::move(r));
      // Removed before any request is finished, so a new one for this address finds the stored
      // picture or, after a failure, starts a fresh fetch.
      impl_->waiting.erase(it);
    }
    std::shared_ptr<const Image> picture;
    if (job->image) {
      picture = std::make_shared<const Image>(std::move(*job->image));
      impl_->pictureBytes += picture->rgba.size();
      // Stored even if every asker has left, so the work serves the next request for the address.
      impl_->pictures[job->url] = {picture, job->status};
    }
    if (requests.empty()) {
      trace(job->url, "cancelled");
      continue;
    }
    for (auto& r : requests) {
      r->status_ = job->status;
      if (!picture) {
        // After a failed decode the undecoded body is still in the job and goes to the caller next
        // to the error.
        r->text_ = job->body;
        finishWithError(*r, job->error, "error: ");
        continue;
      }
      r->image_ = picture;
      r->done_ = true;
      trace(job->url, "status " + std::to_string(job->status));
    }
  }
}

// The prefix goes to the trace only; the request's own error text stays without it. All fields are
// set before the trace, so a callback sees a finished request.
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
