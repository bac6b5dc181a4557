// The player's settings: loaded from the store once the engine and store exist, overridden for
// this run by the display flags, published as a service for the Options screen, and applied live
// to the mixer's buses and the input's bindings (the window module applies display and graphics).
#include "app/AppModule.h"
#include "game/state/UserSettings.h"
#include "game/world/levelgen/TrackBuilder.h"
#include "platform/audio/MixerSoundBank.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"

namespace tc {

class SettingsModule : public AppModule {
 public:
  /// After the audio module's mixer, before the window module that applies display settings.
  int order() const override { return 20; }

  bool install(AppContext& ctx, std::string&) override {
    auto& settings = ctx.engine.ownService(
        std::make_unique<UserSettings>(ctx.store, [](const std::string& line) { Log::plain(line); }));
    const DisplayFlags& d = ctx.options.display;
    if (d.fullscreen) settings.override(Setting::Fullscreen, 1);
    if (d.windowWidth > 0) {
      settings.override(Setting::Fullscreen, 0);
      settings.override(Setting::WindowWidth, d.windowWidth);
      settings.override(Setting::WindowHeight, d.windowHeight);
    }
    if (!d.quality.empty()) settings.override(Setting::Quality, UserSettings::qualityFromName(d.quality));
    if (d.renderScale >= 0) settings.override(Setting::RenderScale, d.renderScale);

    auto* bank = dynamic_cast<MixerSoundBank*>(ctx.engine.service<SoundBank>());
    AudioMixer* mixer = bank ? &bank->mixer() : nullptr;
    Input* input = &ctx.input;
    UserSettings* s = &settings;
    auto apply = [s, mixer, input](Setting which) {
      if (mixer && (which == Setting::MasterVolume || which == Setting::Count))
        mixer->setMasterVolume(static_cast<float>(s->get(Setting::MasterVolume)) / 100.0f);
      if (mixer && (which == Setting::MusicVolume || which == Setting::Count))
        mixer->setBusVolume(AudioBus::Music, static_cast<float>(s->get(Setting::MusicVolume)) / 100.0f);
      if (mixer && (which == Setting::EffectsVolume || which == Setting::Count))
        mixer->setBusVolume(AudioBus::Effects, static_cast<float>(s->get(Setting::EffectsVolume)) / 100.0f);
      if (which == Setting::Count || which == Setting::DeadZone ||
          (which >= Setting::KeyThrottle && which <= Setting::PadPause))
        input->setBindings(s->bindings());
      if (which == Setting::Count || which == Setting::SceneryDensity)
        TrackBuilder::sceneryDensity = static_cast<float>(s->get(Setting::SceneryDensity)) / 100.0f;
    };
    apply(Setting::Count);
    settings.listeners.push_back(apply);
    return true;
  }
};

}  // namespace tc

using tc::SettingsModule;
TC_REGISTER_APP_MODULE(SettingsModule)
