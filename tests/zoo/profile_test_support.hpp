#pragma once
// A small fixture for the profile tests: a world holding an analytics manager and a player profile, built
// on headless services over a data folder that outlives restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/services/headless.hpp"
#include "zoo/profile/data_encryptor.hpp"
#include "zoo/profile/profile_document.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/register.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "tests/support/temp_dir.hpp"

namespace profiletest {

inline std::filesystem::path sourceDir() { return ZOO_SOURCE_DIR; }

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

using zootest::TempDir;

// The shipped template, as a document.
inline zoo::XDocument templateDocument() {
  return zoo::profiledoc::parse(readFile(sourceDir() / "assets" / "DataFiles" / "UserData.xml"));
}

// A profile file's content decoded the way the game decodes it; none when it does not decode.
inline zoo::XDocument decodeText(const std::string& text) { return zoo::UserProfile::DecodeProfileText(text); }

class ProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::registerEngineComponents();
    zoo::registerComponents();
    assetsDir = sourceDir() / "assets";
  }
  void TearDown() override { stop(); }

  void start(bool withAnalytics = true, bool withProfile = true) {
    engine::HeadlessOptions o;
    o.dataDir = data.path;
    o.assetsDir = assetsDir;
    o.logToFile = false;
    services = std::make_unique<engine::HeadlessServices>(o);
    world = std::make_unique<engine::World>(services->platform());
    if (withAnalytics) world->createObject("AnalyticsManager")->addComponent<zoo::AnalyticsManager>();
    if (withProfile) profile = world->createObject("UserProfile")->addComponent<zoo::UserProfile>();
  }
  // The app quits (the profile file is written) and its services go away.
  void stop() {
    profile = nullptr;
    if (world) world->quit();
    world.reset();
    services.reset();
  }
  void restart() {
    stop();
    start();
  }

  std::filesystem::path profileFile() const { return data.path / zoo::UserProfile::userDataXMLName; }
  // The profile file as it is on disk once the writer is done.
  std::string fileBytes() {
    if (services) services->documents->flush();
    return readFile(profileFile());
  }
  zoo::XDocument fileDocument() { return decodeText(fileBytes()); }
  // The coin value stored in the profile file.
  std::optional<int> storedCoins() {
    auto doc = fileDocument();
    if (!doc) return std::nullopt;
    return zoo::profiledoc::intAttribute(doc->document_element().child("CoinValue"), "value");
  }

  // The names of the collect-money events sent in this run, in order.
  std::vector<std::string> moneyEvents() const {
    std::vector<std::string> out;
    for (const auto& e : services->analytics->events())
      if (!e.strings.empty() && e.strings[0].rfind("Money_", 0) == 0) out.push_back(e.strings[0]);
    return out;
  }
  std::size_t errors() const { return services->log.count(engine::LogLevel::Error); }
  bool logHas(const std::string& part) const {
    for (const auto& l : services->log.lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

  TempDir data;
  std::filesystem::path assetsDir;
  std::unique_ptr<engine::HeadlessServices> services;
  std::unique_ptr<engine::World> world;
  zoo::UserProfile* profile = nullptr;
};

}  // namespace profiletest
