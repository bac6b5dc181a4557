#pragma once

#include <memory>
#include <string>

namespace tc {

/// An open SDL output device: 44.1 kHz, interleaved stereo float (SDL converts if the hardware wants
/// something else). Owns one reference to SDL's audio subsystem. Internal to platform/audio.
class AudioDevice {
 public:
  /// Fills `frames` stereo frames at `out`; runs on SDL's audio thread.
  using Render = void (*)(void* user, float* out, int frames);

  /// Opens the default device; on failure re-initialises audio with the dummy driver and tries again.
  /// `diagnostic` receives one line when a fallback was needed (or when nothing could be opened, in
  /// which case nullptr is returned). The device starts playing at once.
  static std::unique_ptr<AudioDevice> open(Render render, void* user, int rate, std::string& diagnostic);

  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  const std::string& driverName() const { return driverName_; }

 private:
  AudioDevice() = default;
  static void callback(void* self, unsigned char* stream, int len);

  unsigned deviceId_ = 0;
  Render render_ = nullptr;
  void* user_ = nullptr;
  std::string driverName_;
};

}  // namespace tc
