/*
 * Connects a scene object to the sound service: play() starts a voice in SoundBank and works out
 * when the clip will end, and isPlaying() answers from that time alone. SoundBank is looked up on
 * each call and may be absent; the playing state is kept all the same.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/SoundBank.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"

namespace tc {

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  stop();
}
void AudioSource::onDestroy() {
  stop();
}

void AudioSource::play() {
  Trace::sound(name());
  SoundBank* bank = Engine::current() ? Engine::current()->service<SoundBank>() : nullptr;
  if (bank) {
    // voice_ holds a single handle, so the old voice is stopped before its handle is overwritten.
    if (voice_ >= 0) bank->stop(voice_);
    voice_ = bank->play(clip, volume, loop, pitch);
  }
  double len = bank ? bank->clipSeconds(clip) : 0.5;
  // A loop gets an end time the clock will not reach, so isPlaying() stays true until stop().
  endsAt_ = loop ? 1e300 : Time::unscaledTime() + len;
}

void AudioSource::stop() {
  SoundBank* bank = Engine::current() ? Engine::current()->service<SoundBank>() : nullptr;
  if (bank && voice_ >= 0) bank->stop(voice_);
  voice_ = -1;
  endsAt_ = -1;
}

bool AudioSource::isPlaying() const {
  return endsAt_ >= 0 && Time::unscaledTime() < endsAt_;
}

void AudioSource::setVolume(float v) {
  volume = v;
  SoundBank* bank = Engine::current() ? Engine::current()->service<SoundBank>() : nullptr;
  if (bank && voice_ >= 0) bank->setVolume(voice_, v);
}

void AudioSource::setPitch(float p) {
  pitch = p;
  SoundBank* bank = Engine::current() ? Engine::current()->service<SoundBank>() : nullptr;
  if (bank && voice_ >= 0) bank->setPitch(voice_, p);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(AudioSource, {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake);
})
