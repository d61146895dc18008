/*
 * Gates sound effects, music and vibration behind two switches. A cue tests the music switch
 * before using the shared effects source, and the vibration switch before calling the vibration
 * controller, so either works without the other. Toggling a switch flips the field and writes it
 * to the preference store; the music toggle also enables or disables both audio sources. The store
 * keeps "off" flags while the fields mean "on", so each read and write inverts the value.
 */
#include "zoo/services/audio_manager.hpp"

#include "engine/core/world.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/services/vibration_controller.hpp"

namespace zoo {

engine::Ref<AudioManager> AudioManager::Instance;

void AudioManager::resetStatics() { Instance = nullptr; }

void AudioManager::fields(engine::FieldVisitor& v) {
  v("IsMusicEnabled", IsMusicEnabled);
  v("IsVibrateEnabled", IsVibrateEnabled);
  v.required("AudioSource_BG", AudioSource_BG);
  v.required("AudioSource_SFX", AudioSource_SFX);
  v.required("AudioClip_ButtonPress", AudioClip_ButtonPress);
  v.required("AudioClip_CoinCollect", AudioClip_CoinCollect);
  v.required("AudioClip_DrumStart", AudioClip_DrumStart);
  v.required("AudioClip_DrumEnd", AudioClip_DrumEnd);
  v.required("AudioClip_LevelFail", AudioClip_LevelFail);
  v.required("AudioClip_Positive", AudioClip_Positive);
}

// PlayDrumEndSound has to stay listed under this name, because PlayLevelCompleteSound schedules it
// by string.
void AudioManager::methods(engine::MethodTable::Builder<AudioManager>& m) {
  m.add("PlayButtonPressSound", &AudioManager::PlayButtonPressSound)
      .add("PlayCoinCollectSound", &AudioManager::PlayCoinCollectSound)
      .add("PositiveSoundPlay", &AudioManager::PositiveSoundPlay)
      .add("PlayLevelCompleteSound", &AudioManager::PlayLevelCompleteSound)
      .add("PlayDrumEndSound", &AudioManager::PlayDrumEndSound)
      .add("PlayLevelFailSound", &AudioManager::PlayLevelFailSound)
      .add("VeryLightVibrate", &AudioManager::VeryLightVibrate)
      .add("LightVibrate", &AudioManager::LightVibrate)
      .add("MediumVibrate", &AudioManager::MediumVibrate)
      .add("VibrateDevice", &AudioManager::VibrateDevice)
      .add("SetGameMusicOnStart", &AudioManager::SetGameMusicOnStart)
      .add("SetMusicOnOff", &AudioManager::SetMusicOnOff)
      .add("SetVibrateOnOff", &AudioManager::SetVibrateOnOff);
}

void AudioManager::awake() {
  if (!Instance) Instance = this;
}

// Every enable restores both switches from the preference store, then applies the music switch.
void AudioManager::onEnable() {
  // A missing key reads as 0, so a new player starts with music on; any stored value other than 0
  // means off.
  IsMusicEnabled = world().prefs().getInt(kMusicOffKey, 0) == 0;
  IsVibrateEnabled = world().prefs().getInt(kVibrateOffKey, 0) == 0;
  SetGameMusicOnStart();
}

void AudioManager::playEffect(const engine::AssetRef<engine::AudioClip>& clip, float volume) {
  // Set for each clip because the source is shared: without it, the coin cue's 0.5 would carry
  // over to the next button press.
  AudioSource_SFX->volume = volume;
  AudioSource_SFX->playOneShot(clip);
}

void AudioManager::PlayButtonPressSound() {
  if (IsMusicEnabled) playEffect(AudioClip_ButtonPress, 1.0f);
  // Outside the music test, so a press is still felt with the music off.
  MediumVibrate();
}

void AudioManager::PlayCoinCollectSound() {
  if (IsMusicEnabled) playEffect(AudioClip_CoinCollect, 0.5f);
  VeryLightVibrate();
}

void AudioManager::PositiveSoundPlay() {
  if (IsMusicEnabled) playEffect(AudioClip_Positive, 1.0f);
  VeryLightVibrate();
}

// The fanfare is two clips: the drum start now, the drum end once the start clip has played through.
void AudioManager::PlayLevelCompleteSound() {
  // Leaves before scheduling, so with music off neither half of the fanfare is queued.
  if (!IsMusicEnabled) return;
  // Checked here because the clip's length is needed below to time the second half.
  if (!AudioClip_DrumStart) throw engine::NullReferenceError("AudioManager.AudioClip_DrumStart is not set");
  playEffect(AudioClip_DrumStart, 1.0f);
  invoke("PlayDrumEndSound", AudioClip_DrumStart->length);
}

// Music may have been switched off since the drum start; then the end stays silent.
void AudioManager::PlayDrumEndSound() {
  if (IsMusicEnabled) playEffect(AudioClip_DrumEnd, 1.0f);
}

void AudioManager::PlayLevelFailSound() {
  if (IsMusicEnabled) playEffect(AudioClip_LevelFail, 1.0f);
}

void AudioManager::VeryLightVibrate() {
  // The controller is reached only with the switch on; with it off, none has to exist.
  if (IsVibrateEnabled) VibrationController::Instance->VeryLightVibrate();
}

void AudioManager::LightVibrate() {
  if (IsVibrateEnabled) VibrationController::Instance->LightVibrate();
}

void AudioManager::MediumVibrate() {
  if (IsVibrateEnabled) VibrationController::Instance->MediumVibrate();
}

void AudioManager::VibrateDevice() {
  if (IsVibrateEnabled) VibrationController::Instance->TapVibrate();
}

// Both sources follow the music switch. Enabling the music source starts the clip the scene gave it,
// as the scene configured it (looping, played on enable); disabling stops it.
void AudioManager::SetGameMusicOnStart() {
  AudioSource_BG->setEnabled(IsMusicEnabled);
  AudioSource_SFX->setEnabled(IsMusicEnabled);
}

void AudioManager::SetMusicOnOff() {
  // Flipped first, since both the stored flag and the sources are derived from the new value.
  IsMusicEnabled = !IsMusicEnabled;
  world().prefs().setInt(kMusicOffKey, IsMusicEnabled ? 0 : 1);
  SetGameMusicOnStart();
}

void AudioManager::SetVibrateOnOff() {
  // Nothing further to apply: the haptic cues read this field at each call.
  IsVibrateEnabled = !IsVibrateEnabled;
  world().prefs().setInt(kVibrateOffKey, IsVibrateEnabled ? 0 : 1);
}

void AudioManager::setSwitch(int index, bool on) {
  // The setters below only toggle, so without this test, asking for "on" while already on would
  // switch it off. An index other than 0 or 1 changes nothing.
  if (switchOn(index) == on) return;
  if (index == 0) SetMusicOnOff();
  else if (index == 1) SetVibrateOnOff();
}

}  // namespace zoo
