// Profile costs: what one coin change costs the frame (the document is changed and the save queued;
// the writer serialises and encrypts), the cipher alone, and one atomic save on disk (off the frame).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/world.hpp"
#include "engine/services/document_store.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/log.hpp"
#include "engine/services/resources.hpp"
#include "zoo/profile/data_encryptor.hpp"
#include "zoo/profile/profile_document.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/register.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using BenchDir = zootest::TempDir;

std::string templateText() {
  auto t = engine::Resources(fs::path(ZOO_SOURCE_DIR) / "assets").loadText("DataFiles/UserData");
  return t ? zoo::profiledoc::serialise(*zoo::profiledoc::parse(*t)) : std::string();
}

// One AddCoins on the main thread with the profile loaded: the frame's share of a coin pick-up.
void BM_ProfileAddCoins(benchmark::State& state) {
  BenchDir dir;
  zoo::registerComponents();
  engine::HeadlessOptions o;
  o.dataDir = dir.path;
  o.assetsDir = fs::path(ZOO_SOURCE_DIR) / "assets";
  o.logToFile = false;
  auto services = std::make_unique<engine::HeadlessServices>(o);
  auto world = std::make_unique<engine::World>(services->platform());
  world->createObject("UserProfile")->addComponent<zoo::UserProfile>();
  const auto writesBefore = services->documents->writeCount();
  for (auto _ : state) zoo::UserProfile::AddCoins(1);
  services->documents->flush();
  state.counters["disk_writes"] = static_cast<double>(services->documents->writeCount() - writesBefore);
  world->quit();
}
BENCHMARK(BM_ProfileAddCoins)->Unit(benchmark::kMicrosecond);

void BM_ProfileEncrypt(benchmark::State& state) {
  const std::string text = templateText();
  for (auto _ : state) benchmark::DoNotOptimize(zoo::DataEncryptor::Encrypt(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileEncrypt)->Unit(benchmark::kMicrosecond);

// One whole atomic save (temporary file, fsync, backup link, rename, folder fsync), as the writer does it.
void BM_DocumentStoreSaveNow(benchmark::State& state) {
  BenchDir dir;
  engine::Log log;
  engine::DocumentStore store(dir.path, log);
  const std::string text = zoo::DataEncryptor::Encrypt(templateText());
  for (auto _ : state) benchmark::DoNotOptimize(store.saveNow("UserData.xml", text));
}
BENCHMARK(BM_DocumentStoreSaveNow)->Unit(benchmark::kMicrosecond);

}  // namespace
