/*
 * Simulates an ad network by turning requests into events queued on runtime_, whose results come
 * back when a later tick delivers them. The running instance is registered in gCurrent under
 * gCurrentMutex, while m_ guards its start-up state, main-thread queue pointer and banner slots. A
 * load's outcome is settled when it is issued, so start-up has to have reported before a load can
 * succeed. User callbacks run with m_ released, which lets them call back into the network.
 */
#include "platform/sdk/AdNetworkOne.h"

#include <stdexcept>
#include <utility>

#include "platform/sdk/BannerView.h"

namespace tc::sdk {
namespace {

std::mutex gCurrentMutex;
AdNetworkOne* gCurrent = nullptr;
// Goes up with each network constructed and never returns to a used number, so a remembered
// generation cannot match a later network, even one at the same address.
std::uint64_t gGeneration = 0;

AdFormat bannerFormat(const AdSize& size) {
  return size == AdSize::MediumRectangle ? AdFormat::Mrec : AdFormat::Banner;
}

}  // namespace

AdNetworkOne::AdNetworkOne() {
  std::lock_guard lk(gCurrentMutex);
  if (gCurrent) throw std::logic_error("the first ad network is already running");
  gCurrent = this;
  generation_ = ++gGeneration;
}

// The body runs before the members are destroyed, so current() already gives nullptr while
// runtime_ and presenter_ go down.
AdNetworkOne::~AdNetworkOne() {
  std::lock_guard lk(gCurrentMutex);
  if (gCurrent == this) gCurrent = nullptr;
}

AdNetworkOne* AdNetworkOne::current() {
  std::lock_guard lk(gCurrentMutex);
  return gCurrent;
}

AdNetworkOne* AdNetworkOne::lookup(std::uint64_t generation) {
  std::lock_guard lk(gCurrentMutex);
  return gCurrent && gCurrent->generation_ == generation ? gCurrent : nullptr;
}

AdNetworkOne& AdNetworkOne::require() {
  AdNetworkOne* net = current();
  if (!net) throw std::logic_error("the first ad network is not running");
  return *net;
}

void AdNetworkOne::initialize(std::function<void(InitStatus)> onComplete) {
  const AdNetworkBehaviour b = runtime_.behaviour();
  runtime_.schedule(b.init_s, [this, onComplete = std::move(onComplete), fails = b.init_fails] {
    bool ready = false;
    {
      std::lock_guard lk(m_);
      // Ready is final but Failed is not: a failed start followed by a good one ends Ready, while
      // a good start followed by a failing one stays Ready and reports ready again.
      if (initState_ != InitState::Ready) initState_ = fails ? InitState::Failed : InitState::Ready;
      ready = initState_ == InitState::Ready;
    }
    runtime_.record(ready ? "init" : "init_failed", "", "");
    if (onComplete) onComplete(InitStatus{ready, ready ? "ready" : "start-up failed"});
  });
}

bool AdNetworkOne::isInitialized() const {
  std::lock_guard lk(m_);
  return initState_ == InitState::Ready;
}

void AdNetworkOne::tick(double loopTime) {
  runtime_.tick(loopTime);
}

// The lock is held across the test and the post, so setMainThread cannot swap the queue in
// between.
void AdNetworkOne::executeInUpdate(std::function<void()> action) {
  std::lock_guard lk(m_);
  if (!mainThread_) throw std::logic_error("the first ad network has no main thread to hand work to");
  mainThread_->postLate(std::move(action));
}

void AdNetworkOne::clickCurrentAd() {
  auto shown = presenter_.current();
  if (!shown) return;
  // Format and unit are copied now because the ad may be down by the time the event is delivered.
  runtime_.schedule(
      0, [this, format = shown->format, unit = shown->unit] { runtime_.record("click", format, unit); });
}

void AdNetworkOne::issueLoad(AdFormat format, const std::string& unit,
                             std::function<void(std::optional<LoadError>)> done) {
  // Drawn before any check, so a load that fails for another reason still uses up one draw and the
  // sequence for a given seed depends only on the number of loads.
  const bool filled = runtime_.drawFill();
  const double delay = runtime_.behaviour().load_s;
  runtime_.record("load", format, unit);
  std::optional<LoadError> error;
  // The first matching cause wins, judged now and not at delivery. With init_s 0.5 and load_s 1.0,
  // a load issued at 0.2 fails at 1.2 although the network became ready at 0.5.
  if (unit.empty()) {
    error = LoadError{LoadError::InvalidRequest, "empty ad unit id"};
  } else if (!isInitialized()) {
    error = LoadError{LoadError::InternalError, "the network has not started"};
  } else if (!filled) {
    error = LoadError{LoadError::NoFill, "no fill"};
  }
  runtime_.schedule(delay, [this, format, unit, error, done = std::move(done)] {
    const char* why = !error                                     ? ""
                      : error->code == LoadError::NoFill         ? "no_fill"
                      : error->code == LoadError::InvalidRequest ? "invalid_request"
                                                                 : "not_started";
    runtime_.record(error ? "load_failed" : "loaded", format, unit, why);
    if (done) done(error);
  });
}

std::vector<VisibleBanner> AdNetworkOne::visibleBanners() const {
  std::lock_guard lk(m_);
  std::vector<VisibleBanner> out;
  // The map is sorted by id and ids only rise, which gives creation order.
  for (const auto& [id, slot] : banners_) {
    if (slot.loaded && !slot.hidden) out.push_back({kNetwork, slot.unit, slot.size, slot.position});
  }
  return out;
}

std::uint64_t AdNetworkOne::addBanner(BannerView* view, const std::string& unit, AdSize size,
                                      AdPosition position) {
  std::lock_guard lk(m_);
  const std::uint64_t id = nextBanner_++;
  banners_[id] = BannerSlot{view, unit, size, position};
  return id;
}

void AdNetworkOne::loadBanner(std::uint64_t id) {
  std::string unit;
  AdSize size;
  {
    // The lock must end before issueLoad, which takes m_ again through isInitialized; the mutex is
    // not recursive.
    std::lock_guard lk(m_);
    auto it = banners_.find(id);
    if (it == banners_.end()) return;
    unit = it->second.unit;
    size = it->second.size;
  }
  issueLoad(bannerFormat(size), unit, [this, id](std::optional<LoadError> error) {
    std::function<void()> onLoaded;
    std::function<void(LoadError)> onFailed;
    {
      std::lock_guard lk(m_);
      auto it = banners_.find(id);
      // Ids are not reused, so a result arriving after removeBanner finds no slot and is dropped.
      if (it == banners_.end() || !it->second.view) return;
      // Only ever set here, so a failed reload leaves a banner that loaded earlier visible.
      if (!error) it->second.loaded = true;
      onLoaded = it->second.view->onBannerAdLoaded;
      onFailed = it->second.view->onBannerAdLoadFailed;
    }
    // Copies: a handler may destroy its own view.
    if (!error && onLoaded) onLoaded();
    if (error && onFailed) onFailed(*error);
  });
}

void AdNetworkOne::setBannerHidden(std::uint64_t id, bool hidden) {
  std::lock_guard lk(m_);
  auto it = banners_.find(id);
  if (it != banners_.end()) it->second.hidden = hidden;
}

void AdNetworkOne::removeBanner(std::uint64_t id) {
  std::lock_guard lk(m_);
  banners_.erase(id);
}

}  // namespace tc::sdk
