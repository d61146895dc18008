/*
 * Play and stop calls go into one shared list, which keeps their order relative to each other.
 */
#include "engine/services/audio_out.hpp"

namespace engine {

AudioOutput::~AudioOutput() = default;

void RecordingAudio::play(const AudioPlayEvent& event) { events_.push_back({"play", event}); }

void RecordingAudio::stop(int sourceId) {
  events_.push_back({"stop", AudioPlayEvent{sourceId, {}, 0.0f, false, false, 0.0}});
}

}  // namespace engine
