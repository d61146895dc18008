#pragma once
// The zoo scene players get, with what the screens tests read from it: buttons to click, the sounds
// played, the profile and the store.
#include <gtest/gtest.h>

#include <string>

#include "engine/present/audio_source.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/screens/store_screen.hpp"
#include "zoo_test_support.hpp"

namespace screenstest {

class ScreensFixture : public zootest::SceneFixture {
 protected:
  // The zoo scene, one frame played (every start routine has run). With the start screen, the game
  // starts on it as the scene has it; without, on the game-play screen as after Play.
  void SetUp() override {
    loadZoo();
    if (!withStartScreen) {
      // A game already past its start screen, on the game-play screen.
      obj(menu("StartScreen")).setActive(false);
      obj("HUD/GamePlayScreen").setActive(true);
    }
    frames(1);
  }
  bool withStartScreen = false;
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->stepHeadless();
  }
  void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

  // Clicks a button as a tap would; fails the test when it cannot be clicked.
  void click(const std::string& path) {
    auto* b = obj(path).getComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << path << " is not a button";
    ASSERT_TRUE(b->click()) << path << " is not active and interactable";
  }
  engine::Text& text(const std::string& path) {
    auto* t = obj(path).getComponent<engine::Text>();
    if (!t) throw std::runtime_error(path + " has no text");
    return *t;
  }
  bool shown(const std::string& path) { return obj(path).activeInHierarchy(); }

  // One-shot plays of a clip since the services started (or since clearSounds()).
  int plays(const std::string& clip) const {
    int n = 0;
    for (const auto& e : services->audio.events())
      if (e.kind == "play" && e.event.oneShot && e.event.clip == clip) ++n;
    return n;
  }
  void clearSounds() {
    services->audio.clear();
    services->vibration.clear();
  }
  int buttonSounds() const { return plays("ButtonClick"); }

  zoo::UserProfile& profile() { return *zoo::UserProfile::Instance; }
  // The texture a figure's "Stick_Man" wears.
  std::string dressOf(const std::string& figure) {
    auto* r = obj(figure + "/Stick_Man").getComponent<engine::MeshRenderer>();
    return r && r->material ? r->material->texture : "<no renderer>";
  }
  std::string dressTexture(int character, int dress) {
    return profile().CharacterTexturesList.at(static_cast<std::size_t>(character - 1))
        .TextureList.at(static_cast<std::size_t>(dress - 1));
  }

  static constexpr const char* kMenus = "HUD/Menus/";
  static std::string menu(const std::string& rest) { return std::string(kMenus) + rest; }
};

}  // namespace screenstest
