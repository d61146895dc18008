#pragma once
// The menus' cue: the button sound (with its medium vibration), when the scene has an audio manager.
#include "zoo/services/audio_manager.hpp"

namespace zoo::screens {

inline void buttonSound() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlayButtonPressSound();
}

}  // namespace zoo::screens
