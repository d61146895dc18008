// The WAV reader against damaged files, and the clip check against folders and scenes that are wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/soundgen/check.hpp"
#include "tools/soundgen/synth.hpp"
#include "tools/soundgen/wav.hpp"

namespace {

using namespace soundgen;

// A string lets the tests patch, insert and cut bytes, and it converts to the view that decodeWav
// takes.
std::string bytesOf(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Overwrites two bytes in place, low byte first as WAV stores them; at + 1 must lie inside the
// string.
void set16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void set32(std::string& b, std::size_t at, unsigned v) {
  set16(b, at, v & 0xffff);
  set16(b, at + 2, v >> 16);
}

// Offsets in the 44-byte header that encodeWav writes.
constexpr std::size_t kFormatTag = 20, kChannels = 22, kRate = 24, kBlockAlign = 32, kBits = 34, kDataSize = 40;

// The samples include both ends of the 16-bit range and small negative values, so a sign lost
// while splitting or joining bytes would show.
TEST(Wav, RoundTripKeepsRateAndSamples) {
  const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234, -4321};
  std::string error;
  auto w = decodeWav(bytesOf(encodeWav(samples, 22050)), error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->channels, 1);
  EXPECT_EQ(w->sampleRate, 22050);
  EXPECT_EQ(w->samples, samples);
  EXPECT_DOUBLE_EQ(w->seconds(), 7.0 / 22050.0);
}

TEST(Wav, SkipsOtherChunksIncludingOddSizedOnes) {
  // The data chunk starts at byte 36: 12 bytes of RIFF header, 8 of chunk header and 16 of format
  // fields.
  std::string b = bytesOf(encodeWav({5, -5, 7}, 44100));
  // A 3-byte "LIST" chunk with its pad byte, between the format and the data chunk.
  b.insert(36, std::string("LIST\x03\x00\x00\x00" "abc\x00", 12));
  // The size at byte 4 counts all that follows the first 8 bytes. Here 44 + 6 + 12 makes 62 bytes,
  // so it becomes 54.
  set32(b, 4, static_cast<unsigned>(b.size() - 8));
  std::string error;
  auto w = decodeWav(b, error);
  ASSERT_TRUE(w) << error;
  EXPECT_EQ(w->samples, (std::vector<std::int16_t>{5, -5, 7}));
}

// Each case breaks a 52-byte file in one way. decodeWav stops at the first problem it meets, so
// the order of its checks decides which reason a case gets.
TEST(Wav, DamagedFilesGiveAReasonAndNoData) {
  const std::string good = bytesOf(encodeWav({1, 2, 3, 4}, 22050));
  struct Case {
    const char* name;
    std::string bytes;
    // Part of the expected message; rewording an error in decodeWav means changing it here too.
    const char* reason;
  };
  // Works on a copy, so that no change leaks into the next case.
  auto with = [&](auto change) {
    std::string b = good;
    change(b);
    return b;
  };
  // The cuts follow the layout: 12 bytes end right after WAVE, 16 leave 4 of the 8 bytes of a
  // chunk header, and 36 stop just before the data chunk.
  const Case cases[] = {
      {"empty", "", "not a WAV file"},
      {"other magic", with([](std::string& b) { b.replace(0, 4, "RIFX"); }), "not a WAV file"},
      {"header only", good.substr(0, 12), "no format chunk"},
      {"cut inside a chunk header", good.substr(0, 16), "truncated chunk header"},
      {"data cut short", good.substr(0, good.size() - 3), "runs past the end"},
      {"no data chunk", good.substr(0, 36), "no data chunk"},
      {"float samples", with([](std::string& b) { set16(b, kFormatTag, 3); }), "not PCM"},
      {"8-bit samples", with([](std::string& b) { set16(b, kBits, 8); }), "not 16-bit"},
      {"no channels", with([](std::string& b) { set16(b, kChannels, 0); }), "channel count"},
      {"zero rate", with([](std::string& b) { set32(b, kRate, 0); }), "sample rate"},
      {"wrong block align", with([](std::string& b) { set16(b, kBlockAlign, 4); }), "inconsistent format"},
      {"half a frame", with([](std::string& b) {
         // The declared size and the bytes left are both 7, so the bounds check passes and the
         // remainder of 7 by the 2-byte frame is what fails.
         set32(b, kDataSize, 7);
         b.pop_back();
       }),
       "not a whole number of frames"},
      {"huge chunk size", with([](std::string& b) { set32(b, kDataSize, 0xfffffff0u); }), "runs past the end"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(decodeWav(c.bytes, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(Wav, MissingFileIsAnError) {
  std::string error;
  EXPECT_FALSE(readWav("/nonexistent/nothing.wav", error));
  EXPECT_NE(error.find("nothing.wav: cannot be read"), std::string::npos) << error;
}

// A fresh folder of generated clips per test, removed afterwards.
class ClipCheck : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart, and the counter does the same
  // for tests within one process.
  void SetUp() override {
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("soundgen-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(dir_);
    std::string error;
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the clips
    // being there.
    ASSERT_TRUE(writeClips(dir_ / "sounds", error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path sounds() const { return dir_ / "sounds"; }
  // Each call overwrites the same scene.json, so a scene has to be checked before the next one is
  // made. The temporary stream closes at the end of its statement, which puts the whole text on
  // disk before the path is returned.
  std::filesystem::path scene(const std::string& clips) {
    auto p = dir_ / "scene.json";
    std::ofstream(p) << R"({"assets": {"clips": )" << clips << "}}";
    return p;
  }
  // The braces fill CheckOptions by position, so they depend on its field order: dir, scenes,
  // reference. An empty reference skips that comparison.
  std::vector<std::string> check(std::vector<std::filesystem::path> scenes = {}, std::filesystem::path reference = {}) {
    return checkClips({sounds(), std::move(scenes), std::move(reference)});
  }
  // Looks for the text anywhere in any line, so other problems may be present without failing the
  // test.
  static bool mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const auto& p : problems)
      if (p.find(text) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path dir_;
};

TEST_F(ClipCheck, GeneratedClipsPassAndMatchTheirRecipes) {
  EXPECT_TRUE(check().empty());
  for (const auto& r : recipes()) {
    std::string error;
    auto w = readWav(sounds() / r.file, error);
    ASSERT_TRUE(w) << error;
    // Lengths are rounded to whole frames, hence the tolerance of one frame: 0.25 s at 22050 Hz is
    // 5512.5 frames, stored as 5513.
    EXPECT_NEAR(w->seconds(), r.seconds, 1.0 / kSampleRate) << r.file;
  }
}

TEST_F(ClipCheck, SceneLengthsAreCompared) {
  const auto& drum = recipes()[2];
  // Guards the fixed index above: reordering the recipes fails here rather than in a confusing
  // length comparison.
  ASSERT_EQ(drum.file, "drum_start.wav");
  const std::string file = "\"sounds/" + drum.file + "\"";
  EXPECT_TRUE(check({scene(R"({"Drum": {"file": )" + file + ", \"length\": " + std::to_string(drum.seconds) + "}}")}).empty());

  struct Case {
    const char* name;
    std::string clips;
    const char* problem;
  };
  // The first case states 1.51 s for a clip of 1.5 s, ten times the allowed 0.001 s.
  const Case cases[] = {
      {"length off by 10 ms", R"({"Drum": {"file": )" + file + ", \"length\": " + std::to_string(drum.seconds + 0.01) + "}}",
       "the file lasts"},
      {"outside the sounds folder", R"({"Drum": {"file": "music/drum.wav", "length": 1}})", "is not under sounds/"},
      {"a clip nobody generates", R"({"Drum": {"file": "sounds/roar.wav", "length": 1}})", "not one of the generated"},
      {"no length", R"({"Drum": {"file": )" + file + "}}", "needs a \"file\""},
      {"clips not an object", "[1, 2]", "expected an object"},
  };
  for (const Case& c : cases) {
    auto problems = check({scene(c.clips)});
    EXPECT_TRUE(mentions(problems, c.problem)) << c.name << (problems.empty() ? "" : ": " + problems.front());
  }
  // No test step writes this file, so a scene that cannot be opened has to be reported, not
  // skipped.
  EXPECT_TRUE(mentions(check({dir_ / "absent.json"}), "cannot be read"));
}

TEST_F(ClipCheck, DamagedOrMissingFilesAreReported) {
  const auto& click = recipes().front();
  // 16 bytes keep the RIFF header and half of the first chunk header.
  std::filesystem::resize_file(sounds() / click.file, 16);
  // Damages a second clip before the one check below, which therefore has to carry on after its
  // first problem.
  std::filesystem::remove(sounds() / recipes().back().file);
  auto problems = check();
  EXPECT_TRUE(mentions(problems, click.file + ": truncated chunk header")) << problems.size();
  EXPECT_TRUE(mentions(problems, recipes().back().file + ": cannot be read"));
}

TEST_F(ClipCheck, ClipsOfTheWrongShapeAreReported) {
  const auto& coin = recipes()[1];
  std::string error;
  // Rendered once and altered step by step; each write replaces the same file.
  auto samples = renderClip(coin);
  // Too short, loud at the end, and at the wrong rate, each on its own.
  ASSERT_TRUE(writeWav(sounds() / coin.file, std::vector<std::int16_t>(samples.begin(), samples.end() - 10), kSampleRate, error));
  EXPECT_TRUE(mentions(check(), "frames"));
  // The loud end stays in samples for the 16000 Hz write too; mentions() just needs the expected
  // text among the problems.
  samples.back() = 20000;
  ASSERT_TRUE(writeWav(sounds() / coin.file, samples, kSampleRate, error));
  EXPECT_TRUE(mentions(check(), "does not start and end in silence"));
  ASSERT_TRUE(writeWav(sounds() / coin.file, samples, 16000, error));
  EXPECT_TRUE(mentions(check(), "sample rate 16000"));
  // Right length, right rate and silent ends, so the level is what is left to complain about.
  ASSERT_TRUE(writeWav(sounds() / coin.file, std::vector<std::int16_t>(samples.size(), 0), kSampleRate, error));
  EXPECT_TRUE(mentions(check(), "nearly silent"));
}

TEST_F(ClipCheck, MusicLoopSeamIsChecked) {
  const auto& music = recipes().back();
  ASSERT_TRUE(music.loop);
  auto samples = renderClip(music);
  // A slow ramp under the music adds almost nothing to each step inside but a big jump at the seam.
  const double last = static_cast<double>(samples.size() - 1);
  // The ramp runs from -12000 to +12000 over 264600 frames, about 0.09 a step, but the wrap from
  // last to first frame drops by 24000. Scaling the music by 0.4 first brings its peak to about
  // 11141, so the sum stays near 23141 at most and fits 16 bits.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(std::lround(samples[i] * 0.4 - 12000.0 + 24000.0 * static_cast<double>(i) / last));
  std::string error;
  ASSERT_TRUE(writeWav(sounds() / music.file, samples, kSampleRate, error));
  EXPECT_TRUE(mentions(check(), "loop seam"));
}

TEST_F(ClipCheck, ReferenceFolderMustHoldTheSameClips) {
  auto reference = dir_ / "committed";
  std::string error;
  ASSERT_TRUE(writeClips(reference, error)) << error;
  // Two separate runs of the generator must agree before a difference is planted.
  EXPECT_TRUE(check({}, reference).empty());

  auto samples = renderClip(recipes()[3]);
  // Choosing the opposite sign moves the sample by at least 20000, far beyond kSampleTolerance,
  // whatever its value was. The middle is used so that the clip still starts and ends as before.
  samples[samples.size() / 2] = static_cast<std::int16_t>(samples[samples.size() / 2] > 0 ? -20000 : 20000);
  ASSERT_TRUE(writeWav(reference / recipes()[3].file, samples, kSampleRate, error));
  std::ofstream(reference / "extra.wav") << "x";
  auto problems = check({}, reference);
  EXPECT_TRUE(mentions(problems, recipes()[3].file + ": differs from the generator's output"));
  EXPECT_TRUE(mentions(problems, "extra.wav: not made by the generator"));
}

TEST(ClipsOnDisk, CommittedFolderStaysSmall) {
  // The committed clips ship with the game; the folder stays small.
  std::uintmax_t total = 0;
  // With an error code, a missing folder gives an empty loop and a readable failure below instead
  // of an exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZOO_SOURCE_DIR) / "assets/sounds", ec))
    total += e.is_regular_file() ? e.file_size() : 0;
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_GT(total, 0u);
  // The limit is 1.5 MiB; the recipes' 17.23 s at 44100 bytes a second come to about 760 kB, so it
  // leaves room for roughly as much again.
  EXPECT_LT(total, 1536u * 1024u);
}

}  // namespace
