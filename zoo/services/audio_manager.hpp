#pragma once
// Plays the game's sound effects and background music and routes every haptic cue. Gameplay code calls
// a named cue on Instance; the manager decides from the two player switches, music and vibration,
// whether anything is heard or felt. The switches are kept in the preference store as "IsMusicOff" and
// "IsVibrateOff" (1 means off) and read back whenever the manager is enabled.
#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/switches.hpp"

namespace zoo {

// The two switches are also offered to the front-end's own screens (the window's pause menu): setting
// one there is toggling it here.
class AudioManager final : public engine::Component, public engine::PlayerSwitches {
  ENGINE_COMPONENT(AudioManager)

  static engine::Ref<AudioManager> Instance;

  static constexpr const char* kMusicOffKey = "IsMusicOff";
  static constexpr const char* kVibrateOffKey = "IsVibrateOff";

  bool IsMusicEnabled = true;
  bool IsVibrateEnabled = true;
  engine::Ref<engine::AudioSource> AudioSource_BG;
  engine::Ref<engine::AudioSource> AudioSource_SFX;
  engine::AssetRef<engine::AudioClip> AudioClip_ButtonPress;
  engine::AssetRef<engine::AudioClip> AudioClip_CoinCollect;
  engine::AssetRef<engine::AudioClip> AudioClip_DrumStart;
  engine::AssetRef<engine::AudioClip> AudioClip_DrumEnd;
  engine::AssetRef<engine::AudioClip> AudioClip_LevelFail;
  engine::AssetRef<engine::AudioClip> AudioClip_Positive;

  void awake() override;
  void onEnable() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<AudioManager>& m);
  static void resetStatics();

  // Sound cues (heard only with music on), each followed by its haptic cue (felt only with vibration on).
  void PlayButtonPressSound();
  void PlayCoinCollectSound();
  void PositiveSoundPlay();
  void PlayLevelCompleteSound();
  void PlayDrumEndSound();
  void PlayLevelFailSound();

  // Haptic cues.
  void VeryLightVibrate();
  void LightVibrate();
  void MediumVibrate();
  void VibrateDevice();

  // The switches.
  void SetGameMusicOnStart();
  void SetMusicOnOff();
  void SetVibrateOnOff();

  // Music (0) and vibration (1) for the front-end.
  int switchCount() const override { return 2; }
  std::string switchLabel(int index) const override { return index == 0 ? "Music" : "Vibration"; }
  bool switchOn(int index) const override { return index == 0 ? IsMusicEnabled : IsVibrateEnabled; }
  void setSwitch(int index, bool on) override;

 private:
  // Sets the effects source to `volume` (it keeps that value) and plays the clip once over it.
  void playEffect(const engine::AssetRef<engine::AudioClip>& clip, float volume);
};

// The light haptic cue of a purchase or a pick-up, when the audio manager is there.
inline void lightVibrate() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->LightVibrate();
}

}  // namespace zoo
