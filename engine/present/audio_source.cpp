/*
 * Turns play and stop requests into events for the world's audio output, and judges whether a clip
 * still sounds from the world's clock alone, with nothing read back from the output.
 */
#include "engine/present/audio_source.hpp"

#include <atomic>

#include "engine/core/world.hpp"
#include "engine/services/audio_out.hpp"

namespace engine {

namespace {
std::atomic<int> nextSourceId{1};
}

void AudioSource::onAttached() { id_ = nextSourceId.fetch_add(1); }

void AudioSource::fields(FieldVisitor& v) {
  v("clip", clip);
  v("volume", volume);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("mute", mute);
}

void AudioSource::onEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
  if (playing_) stop();
}

void AudioSource::play() {
  if (!clip || !isActiveAndEnabled()) return;
  playing_ = true;
  startedAt_ = world().timeAsDouble();
  // The state above is set even without an audio output, so isPlaying() works there too.
  if (world().platform().audio)
    world().audio().play(AudioPlayEvent{id_, clip->name(), mute ? 0.0f : volume, false, loop, startedAt_});
}

void AudioSource::stop() {
  playing_ = false;
  if (world().platform().audio) world().audio().stop(id_);
}

// A one-shot leaves playing_ and startedAt_ alone, so isPlaying() does not count it.
void AudioSource::playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot || !isActiveAndEnabled()) return;
  if (world().platform().audio)
    world().audio().play(AudioPlayEvent{id_, oneShot->name(), mute ? 0.0f : volume * volumeScale, true, false,
                                        world().timeAsDouble()});
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  // A 2 s clip started at 10 s counts as playing until 12 s; playing_ itself stays true
  // afterwards.
  return world().timeAsDouble() - startedAt_ < static_cast<double>(clip->length);
}

}  // namespace engine
