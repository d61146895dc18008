#pragma once
// Audio output: the interface the engine's audio sources play through (SDL in the window), and a
// silent recorder used headless and in tests.
#include <string>
#include <vector>

namespace engine {

struct AudioPlayEvent {
  int sourceId = 0;
  std::string clip;
  float volume = 1.0f;
  bool oneShot = false;  // fire-and-forget over whatever the source plays
  bool loop = false;
  double time = 0.0;  // frame time of the call, in seconds

  bool operator==(const AudioPlayEvent&) const = default;
};

class AudioOutput {
 public:
  virtual ~AudioOutput();
  virtual void play(const AudioPlayEvent& event) = 0;
  virtual void stop(int sourceId) = 0;
};

struct AudioCall {
  std::string kind;      // "play" or "stop"
  AudioPlayEvent event;  // for "stop": sourceId, the rest zero or empty

  bool operator==(const AudioCall&) const = default;
};

// Plays nothing; records every play and stop in order.
class RecordingAudio final : public AudioOutput {
 public:
  void play(const AudioPlayEvent& event) override;
  void stop(int sourceId) override;

  const std::vector<AudioCall>& events() const { return events_; }
  void clear() { events_.clear(); }

 private:
  std::vector<AudioCall> events_;
};

}  // namespace engine
