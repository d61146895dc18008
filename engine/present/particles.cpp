/*
 * Derives the state of an effect from its start time and the world clock, so nothing has to be
 * updated per frame.
 */
#include "engine/present/particles.hpp"

#include "engine/core/world.hpp"

namespace engine {

void ParticleSystem::fields(FieldVisitor& v) {
  v("duration", duration);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("color", color);
  v("playCount", playCount);
}

void ParticleSystem::awake() {
  if (playOnAwake) play();
}

void ParticleSystem::play() {
  playing_ = true;
  startedAt_ = world().timeAsDouble();
  ++playCount;
}

void ParticleSystem::stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
  if (!playing_) return false;
  if (loop) return true;
  // Started at 5 with duration 1, it plays at 5.9 but not at 6, although playing_ stays true.
  return world().timeAsDouble() - startedAt_ < static_cast<double>(duration);
}

float ParticleSystem::elapsed() const {
  return startedAt_ < 0.0 ? -1.0f : static_cast<float>(world().timeAsDouble() - startedAt_);
}

}  // namespace engine
