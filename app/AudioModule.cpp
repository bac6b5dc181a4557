// Sound: synthesised clips played through the mixer. Headless runs use a silent mixer that
// still keeps voices' playing state in loop time; windowed runs open the audio device.
#include "app/AppModule.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/MixerSoundBank.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace tc {

class AudioModule : public AppModule {
 public:
  int order() const override { return 10; }
  bool install(AppContext& ctx, std::string&) override {
    mixer_ = ctx.options.headless ? AudioMixer::createSilent() : AudioMixer::createWithDevice();
    if (!mixer_->diagnostic().empty()) Log::plain(mixer_->diagnostic());
    // Without a device nothing is heard: the bank times the sounds without synthesising them.
    bank_ = std::make_unique<MixerSoundBank>(*mixer_, mixer_->hasDevice());
    ctx.engine.setService<SoundBank>(bank_.get());
    double dt = ctx.options.dt;
    AudioMixer* m = mixer_.get();
    ctx.engine.addHook(FramePhase::AfterFrame, [m, dt] { m->advance(dt); });
    return true;
  }
  void shutdown() override {
    bank_.reset();
    mixer_.reset();
  }

 private:
  std::unique_ptr<AudioMixer> mixer_;
  std::unique_ptr<MixerSoundBank> bank_;
};

}  // namespace tc

using tc::AudioModule;
TC_REGISTER_APP_MODULE(AudioModule)
