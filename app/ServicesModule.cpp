// The ad networks, the analytics service and the web client, set up from the service settings
// before the first scene: the networks are seeded from --seed and ticked on the loop clock once
// a frame before it, their callbacks are handed to the main thread at the start of the frame,
// and the web client is polled once a frame. Everything the networks do is traced as `adnet`.
#include <memory>
#include <string>

#include "app/AdOverlay.h"
#include "app/AppModule.h"
#include "game/services/Analytics.h"
#include "game/state/GameConfig.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/sdk/AnalyticsService.h"

namespace tc {

namespace {

/// The text form AdNetworkBehaviour::configure reads, from a settings value.
std::string settingText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  return v.dump();
}

template <class Network>
bool configureNetwork(Network& net, const char* section, std::string& error) {
  const nlohmann::json& all = GameConfig::get();
  if (!all.contains(section)) return true;
  for (auto& [key, value] : all.at(section).items()) {
    try {
      net.configure(key, settingText(value));
    } catch (const std::exception& e) {
      error = std::string("service settings: /") + section + "/" + key + ": " + e.what();
      return false;
    }
  }
  return true;
}

bool checkAdSettings(std::string& error) {
  const int type = GameConfig::value<int>("/ads/bannerType", 0);
  if (type != 0 && type != 1) {
    error = "service settings: /ads/bannerType: expected 0 (banner) or 1 (smart banner)";
    return false;
  }
  for (const char* key : {"/ads/bannerPosition1", "/ads/bannerPosition2"}) {
    const int p = GameConfig::value<int>(key, 0);
    if (p < 0 || p > 6) {
      error = std::string("service settings: ") + key + ": expected a banner position from 0 to 6";
      return false;
    }
  }
  return true;
}

/// The platform events report: the system and the processor the build is for.
std::string buildPlatform() {
#if defined(__x86_64__)
  const char* cpu = "x86_64";
#elif defined(__aarch64__)
  const char* cpu = "arm64";
#else
  const char* cpu = "other";
#endif
#if defined(__linux__)
  return std::string("linux-") + cpu;
#else
  return std::string("unknown-") + cpu;
#endif
}

void traceNetwork(int network, const std::string& event, const std::string& format, const std::string& unit) {
  Trace::emit("adnet", {{"network", network}, {"event", event}, {"format", format}, {"unit", unit}});
}

class ServicesModule : public AppModule {
 public:
  int order() const override { return 50; }

  bool install(AppContext& ctx, std::string& error) override {
    if (!checkAdSettings(error)) return false;
    std::unique_ptr<sdk::AdNetworkOne> firstNetwork;
    std::unique_ptr<sdk::AdNetworkTwo> secondNetwork;
    try {
      firstNetwork = std::make_unique<sdk::AdNetworkOne>();
      secondNetwork = std::make_unique<sdk::AdNetworkTwo>();
    } catch (const std::exception& e) {
      error = std::string("ad networks: ") + e.what();
      return false;
    }
    // Engine-owned: they go after the scenes whose components hold their ads and requests.
    auto& one = ctx.engine.ownService(std::move(firstNetwork));
    auto& two = ctx.engine.ownService(std::move(secondNetwork));
    if (!configureNetwork(one, "adnet1", error) || !configureNetwork(two, "adnet2", error)) return false;
    const std::uint64_t seed = ctx.options.seed.value_or(0);
    one.seed(seed);
    two.seed(seed ^ 0x9e3779b97f4a7c15ull);
    one.setMainThread(&ctx.engine.posts());
    // Every outcome is traced, and told to analytics (which keeps it only after consent).
    const auto observe = [](int network, const std::string& event, const std::string& format,
                            const std::string& unit, const std::string& detail) {
      traceNetwork(network, event, format, unit);
      Analytics::adOutcome(network, event, format, unit, detail);
    };
    one.setObserver(observe);
    two.setObserver(observe);
    // Headless runs have nobody to press the close control: shown ads close by themselves there.
    // In a window the player closes them (the ad overlay draws the close control).
    one.setAutoClose(ctx.options.headless);
    two.setAutoClose(ctx.options.headless);

    auto& analytics = ctx.engine.ownService(std::make_unique<sdk::AnalyticsService>());
    try {
      analytics.configure(GameConfig::value<std::string>("/analytics/gameKey", ""),
                          GameConfig::value<std::string>("/analytics/secretKey", ""),
                          GameConfig::value<std::string>("/analytics/endpoint", ""), ctx.options.dataDir);
    } catch (const std::exception& e) {
      error = std::string("service settings: /analytics/endpoint: ") + e.what();
      return false;
    }
    const int maxQueue = GameConfig::value<int>("/analytics/maxQueue", 10000);
    if (maxQueue < 1) {
      error = "service settings: /analytics/maxQueue: expected a positive number";
      return false;
    }
    analytics.setBuildInfo(TC_VERSION, buildPlatform());
    analytics.setMaxQueue(static_cast<std::size_t>(maxQueue));
    analytics.setBackoff(
        std::chrono::milliseconds(GameConfig::value<int>("/analytics/backoffInitialMs", 1000)),
        std::chrono::milliseconds(GameConfig::value<int>("/analytics/backoffCapMs", 60000)));
    // The service writes from its own thread; its lines join the log on the main thread.
    analytics.setLogSink([posts = &ctx.engine.posts()](const std::string& line) {
      posts->post([line] { Log::plain(line); });
    });

    HttpLimits limits;
    limits.connectTimeout = std::chrono::milliseconds(GameConfig::value<int>("/web/connectTimeoutMs", 5000));
    limits.totalTimeout = std::chrono::milliseconds(GameConfig::value<int>("/web/totalTimeoutMs", 15000));
    // The uploader is web traffic too: the same time-outs.
    analytics.setTimeouts(limits.connectTimeout, limits.totalTimeout);
    auto& http = ctx.engine.ownService(std::make_unique<HttpClient>(limits));

    ctx.scenarioHooks.adnet = [&one, &two](int network, const std::string& key, const std::string& value,
                                           std::string& why) {
      try {
        if (network == 1)
          one.configure(key, value);
        else
          two.configure(key, value);
        return true;
      } catch (const std::exception& e) {
        why = e.what();
        return false;
      }
    };

    // Nothing beneath a full-screen ad moves or hears the player: the world is held while one
    // is up, whatever the scene (a level's clocks, its countdown and its bike stand still).
    ctx.engine.holdWorld = [] { return AdOverlay::fullScreenAd().has_value(); };

    Engine* engine = &ctx.engine;
    const double dt = ctx.options.dt;
    ctx.engine.addHook(FramePhase::BeforeFrame, [engine, dt, &one, &two, &http] {
      // This work belongs to the coming frame and traces with its clock.
      const double loopTime = static_cast<double>(engine->frame()) * dt;
      Time::setFrameClock(engine->frame(), loopTime);
      one.tick(loopTime);
      two.tick(loopTime);
      http.poll();
    });
    return true;
  }
};

}  // namespace
}  // namespace tc

using tc::ServicesModule;
TC_REGISTER_APP_MODULE(ServicesModule)
