#pragma once
// An audio source of the presentation model. It tells the platform's audio output what to play; the
// headless output records it, the window's output mixes it.
#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"

namespace engine {

class AudioSource final : public Component {
  ENGINE_COMPONENT(AudioSource)

  AssetRef<AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnAwake = true;  // plays the clip whenever the source is enabled
  bool mute = false;

  void play();
  void stop();
  void playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1.0f);
  bool isPlaying() const;
  int sourceId() const { return id_; }

  static void methods(MethodTable::Builder<AudioSource>& m) {
    m.add("Play", &AudioSource::play).add("Stop", &AudioSource::stop);
  }

  void onEnable() override;
  void onDisable() override;
  void fields(FieldVisitor& v) override;

 protected:
  void onAttached() override;

 private:
  int id_ = 0;
  bool playing_ = false;
  double startedAt_ = 0.0;
};

}  // namespace engine
