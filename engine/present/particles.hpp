#pragma once
// A particle effect of the presentation model: the window shows a short burst while it plays.
#include "engine/core/component.hpp"

namespace engine {

class ParticleSystem final : public Component {
  ENGINE_COMPONENT(ParticleSystem)

  float duration = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  Color color{1.0f, 0.9f, 0.3f, 1.0f};
  int playCount = 0;  // how many times it was started

  void play();
  void stop();
  bool isPlaying() const;
  // Seconds since the last play, or a negative value when it never played.
  float elapsed() const;

  void awake() override;
  void fields(FieldVisitor& v) override;
  static void methods(MethodTable::Builder<ParticleSystem>& m) {
    m.add("Play", &ParticleSystem::play).add("Stop", &ParticleSystem::stop);
  }

 private:
  bool playing_ = false;
  double startedAt_ = -1.0;
};

}  // namespace engine
