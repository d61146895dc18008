#pragma once
// The window's audio output: mixes the clips the audio sources play through an SDL audio device, and
// records every call in the session's recorder too (the runner's `dump audio` reads it in the window
// as it does headless).
//
// A play names a clip; the clip's file (a 16-bit PCM WAV under the assets folder) is looked up in the
// world's assets and loaded on first use. A clip or file that is missing is logged once and plays
// nothing. Without an audio device everything is recorded and nothing is heard.
#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/services/audio_out.hpp"

namespace engine {
class World;
}

namespace frontend {

class SdlAudioOutput final : public engine::AudioOutput {
 public:
  // Opens the default audio device (the SDL audio subsystem must be initialised; if it is not, or no
  // device opens, the output stays silent).
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // The recorder of the current session's services (null: record nothing).
  void setRecorder(engine::RecordingAudio* recorder) { recorder_ = recorder; }

  void play(const engine::AudioPlayEvent& event) override;
  void stop(int sourceId) override;

  // Starts and stops what the frame asked for (called once a frame, after the world's step).
  void update(engine::World& world);

  bool deviceOpen() const { return device_ != 0; }
  std::string deviceProblem() const { return problem_; }
  // Voices mixing now (for tests).
  int voiceCount();
  // Sounds loaded so far (a missing file counts, as an empty sound).
  std::size_t loadedCount() const { return cache_.size(); }

 private:
  struct Sound {
    std::vector<float> samples;  // interleaved stereo at the device rate
  };
  struct Voice {
    int source = 0;
    std::shared_ptr<const Sound> sound;
    std::size_t position = 0;  // in samples
    float volume = 1.0f;
    bool loop = false;
    bool oneShot = false;
  };
  static void callback(void* self, Uint8* stream, int bytes);
  void mix(float* out, int samples);
  std::shared_ptr<const Sound> load(engine::World& world, const std::string& clip);
  void reportOnce(engine::World& world, const std::string& key, const std::string& text);

  engine::RecordingAudio* recorder_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::string problem_;
  std::vector<engine::AudioCall> pending_;
  std::map<std::string, std::shared_ptr<const Sound>> cache_;  // by clip name; null: not playable
  std::set<std::string> reported_;
  std::vector<Voice> voices_;  // guarded by the device lock
};

}  // namespace frontend
