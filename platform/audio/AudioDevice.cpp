#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace tc {

namespace {

/// ALSA's error handler, as libasound declares it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

/// Drops ALSA's own messages ("ALSA lib ... Unknown PCM default" on a machine without a sound
/// card): they went straight to the terminal. What failed is still said, once, by SDL's error
/// in the mixer's diagnostic.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

/// SDL loads libasound itself when it tries the ALSA driver; the same library, loaded here first,
/// takes the handler before SDL's first call. Nothing is linked: without libasound there is no
/// ALSA to quieten.
void quietenAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return false;
    auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&quietAlsa);
    return set != nullptr;  // the library stays loaded for the process, with the handler
  }();
  (void)done;
}

/// Initialises SDL audio and opens the default device as 44.1 kHz stereo float; returns 0 on failure
/// with `error` set and the subsystem reference released.
SDL_AudioDeviceID openDefault(SDL_AudioCallback callback, void* self, int rate, std::string& error) {
  quietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // ~23 ms per callback
  want.callback = callback;
  want.userdata = self;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware needs.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return id;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(Render render, void* user, int rate, std::string& diagnostic) {
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->render_ = render;
  device->user_ = user;
  std::string error;
  SDL_AudioDeviceID id = openDefault(&AudioDevice::callback, device.get(), rate, error);
  if (id == 0) {
    const std::string firstError = error.empty() ? "unknown error" : error;
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    id = openDefault(&AudioDevice::callback, device.get(), rate, error);
    if (id == 0) {
      diagnostic = "audio: cannot open an output device (" + firstError + ") nor the dummy driver (" + error +
                   "); sound is off";
      return nullptr;
    }
    diagnostic = "audio: cannot open an output device (" + firstError + "); using the dummy driver";
  }
  device->deviceId_ = id;
  const char* driver = SDL_GetCurrentAudioDriver();
  device->driverName_ = driver != nullptr ? driver : "";
  SDL_PauseAudioDevice(id, 0);
  return device;
}

AudioDevice::~AudioDevice() {
  if (deviceId_ != 0) {
    SDL_CloseAudioDevice(deviceId_);  // waits for a running callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioDevice::callback(void* self, unsigned char* stream, int len) {
  auto* device = static_cast<AudioDevice*>(self);
  const int frames = len / static_cast<int>(2 * sizeof(float));
  device->render_(device->user_, reinterpret_cast<float*>(stream), frames);
}

}  // namespace tc
