#pragma once
// The recorder of a played session: every input as it reaches the game, written as a runner script
// that plays the session again (`zoo run --script`, or `zoo play --replay`).
//
// What it hears, each in the order it happened, stamped with the number of frames played before it:
// - every raw input fed to the world's engine::Input (it listens as the input's observer): the
//   window's mouse and touch fingers, the made-up fingers of its keys, gamepad and wheel (the stick is
//   the finger on the joystick that the game sees), keys by name, axes, wheel notches;
// - the texts typed into input fields (InputField::submit, which the window calls on Enter);
// - what the host tells it: the screen's size whenever it changes, the app's pause and resume, the
//   clock set to a moment (the host's clock runs with the frames, and is set anew where it falls
//   behind the machine's, such as after a pause), a switch of the pause menu's settings, a restart.
// The host calls afterStep() after every frame the world plays; every `checkpointFrames` frames the
// recorder takes the state hash (runner/state_hash.hpp), which the script checks on replay.
//
// The script: the session's start (`seed`, `clock at`, `screen`), then the inputs with `frames N`
// between them, a `checkpoint` line every few seconds of game time and one at the end.
//
// Memory: with a file, everything is kept and what is new is appended to the file at each checkpoint
// (a game that is killed leaves all but its last seconds); without one, a ring of the last
// `ringFrames` frames (10 minutes) is kept, and a recording that lost its beginning says so (it no
// longer starts where the start state does, so it cannot replay exactly).
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/present/input.hpp"
#include "engine/services/clock.hpp"

namespace engine {
class HeadlessServices;
class World;
}  // namespace engine

namespace zoorun {

struct RecordingStart {
  std::string scene;  // the scene file as the command line named it
  std::uint64_t seed = 1;
  engine::SysTime clock;
  int utcOffsetSeconds = 0;
  int screenWidth = 0, screenHeight = 0;
  std::string version, commit;
  std::string recordedBy = "zoo play";
};

class Recorder final : public engine::InputObserver {
 public:
  static constexpr std::int64_t kRingFrames = 10 * 60 * 60;
  static constexpr std::int64_t kCheckpointFrames = 5 * 60;

  struct Options {
    std::filesystem::path file;  // empty: the ring in memory
    std::int64_t ringFrames = kRingFrames;
    std::int64_t checkpointFrames = kCheckpointFrames;
  };

  explicit Recorder(Options options);
  Recorder() : Recorder(Options{}) {}
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The session's start; false with the reason when the file cannot be written (nothing is recorded
  // to it then, the ring is kept instead).
  bool begin(const RecordingStart& start, std::string& error);
  // Listens to a world's input (again after a restart); detach() before the world goes.
  void attach(engine::World& world);
  void detach();

  // engine::InputObserver
  void inputFed(const engine::InputEvent& e) override;
  void textSubmitted(const engine::Object& field, std::string_view text) override;

  void screen(int width, int height);  // noted only when it changed
  void paused(bool paused);
  void clockAt(engine::SysTime at, int utcOffsetSeconds);
  void switchSet(const std::string& label, bool on);
  void restarted();
  // After each frame the world played: counts it, and takes the hash at a checkpoint.
  void afterStep(engine::World& world, engine::HeadlessServices& services);

  // The script of what is kept, ending with a checkpoint of the state now (when a world is given).
  std::string script(engine::World* world, engine::HeadlessServices* services) const;
  // With a file: appends what is new.
  bool flush(std::string& error);
  // The session ends (before its world quits): the last checkpoint, and the file written to its end.
  bool finish(engine::World& world, engine::HeadlessServices& services, std::string& error);

  std::int64_t frames() const { return frames_; }
  // The first frames of the session are no longer kept (the ring dropped them).
  bool lostBeginning() const { return lost_; }
  const std::filesystem::path& file() const { return options_.file; }
  std::size_t entries() const { return entries_.size(); }

 private:
  // One thing heard: a raw input (kind one of engine::InputEvent's) or a ready command line.
  static constexpr int kLine = 100;
  struct Entry {
    std::int64_t frame = 0;
    int kind = kLine;
    int id = 0;
    float x = 0.0f, y = 0.0f, value = 0.0f;
    bool down = false, gesture = false;
    std::string text;  // a key's, button's or axis's name; the command line
  };
  void add(Entry e);
  void addLine(std::string line);
  // The lines of entries [from, end) after frame `at` (what came before was written up to there).
  void writeEntries(std::string& out, std::size_t from, std::int64_t& at) const;
  std::string header() const;

  Options options_;
  RecordingStart start_;
  bool begun_ = false;
  engine::World* world_ = nullptr;
  std::deque<Entry> entries_;
  std::int64_t frames_ = 0;
  int width_ = 0, height_ = 0;
  bool lost_ = false;
  std::int64_t firstKept_ = 0;  // the frame the kept entries start after
  // The file: entries before `flushed_` are in it, written up to frame `flushedAt_`.
  std::ofstream out_;
  std::string error_;  // the file's first failed write
  std::size_t flushed_ = 0;
  std::int64_t flushedAt_ = 0;
};

// Text for a script word: bare when it is one plain word, else quoted with \" and \\ escaped.
std::string scriptWord(std::string_view text);
// A float in its shortest form that reads back as the same float.
std::string floatWord(float f);
// "2027-01-05T03:39:33.123+01:00": the moment as local time with its zone.
std::string isoWithZone(engine::SysTime at, int utcOffsetSeconds);

}  // namespace zoorun
