/*
 * Writes a play session down as a runner script. begin() keeps the start state and opens the file,
 * if one is asked for; once attached as the world's input observer, the recorder turns inputs and
 * session events into entries stamped with the count of frames played, which afterStep advances.
 * writeEntries renders them as script lines. With a file open, entries go out at checkpoints and
 * in finish(); without one they stay in memory, cut to a ring if one is set, for script() to
 * render.
 */
#include "runner/recorder.hpp"

#include <charconv>
#include <unordered_map>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"
#include "runner/state_hash.hpp"

namespace zoorun {

namespace {

// The path `expect` and `type` resolve to this very object: from the root, each step with [i] where
// its siblings share its name (as snapshots name objects).
template <class Objects>
std::string stepOf(const engine::Object& o, const Objects& siblings) {
  // Templates and objects queued for destruction are not counted, so they shift no index. Among
  // siblings Cow, Hen, Cow the last becomes Cow[1], while Hen gets no number.
  int same = 0, index = 0;
  for (const auto& s : siblings) {
    if (s->isTemplate() || s->isDestroyQueued() || s->name != o.name) continue;
    if (s.get() == &o) index = same;
    ++same;
  }
  return same > 1 ? o.name + "[" + std::to_string(index) + "]" : o.name;
}

std::string refPath(const engine::Object& o) {
  const engine::Object* parent = o.parent();
  std::string step = parent ? stepOf(o, parent->children()) : stepOf(o, o.world().roots());
  return parent ? refPath(*parent) + "/" + step : "/" + step;
}

}  // namespace

std::string scriptWord(std::string_view text) {
  // Quotes are needed where a bare word would be empty, split or cut off as a comment, as in a#b.
  // The cast keeps UTF-8 bytes above 0x7F, negative in a signed char, from passing as control
  // characters.
  bool plain = !text.empty();
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '"' || c == '\\' || c == '#' || static_cast<unsigned char>(c) < 0x20) plain = false;
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // A line break would end the script's line: a typed text never holds one (Enter ends the edit).
    out += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return out + "\"";
}

std::string floatWord(float f) {
  if (f == 0.0f) return "0";  // and -0, which reads back the same to every use of a position
  char buf[32];
  // Without a precision, to_chars gives the shortest text that reads back to the same float, so a
  // position loses nothing: 0.1f becomes 0.1.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

std::string isoWithZone(engine::SysTime at, int utcOffsetSeconds) {
  // Adding the offset before formatting as UTC yields the local wall time, which the zone then
  // qualifies. Noon UTC at -12600 s prints 08:30 with -03:30: 12600 / 3600 = 3 and 210 % 60 = 30.
  std::string local = engine::isoUtc(at + std::chrono::seconds(utcOffsetSeconds));
  if (utcOffsetSeconds == 0) return local;
  local.pop_back();  // the Z
  const int off = utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', off / 3600, off / 60 % 60);
  return local + zone;
}

Recorder::Recorder(Options options) : options_(std::move(options)) {}

Recorder::~Recorder() { detach(); }

// On failure the file option is cleared and the stream is not open, so recording can go on in
// memory as if no file had been asked for.
bool Recorder::begin(const RecordingStart& start, std::string& error) {
  start_ = start;
  begun_ = true;
  width_ = start.screenWidth;
  height_ = start.screenHeight;
  if (options_.file.empty()) return true;
  std::error_code ec;
  if (options_.file.has_parent_path()) std::filesystem::create_directories(options_.file.parent_path(), ec);
  out_.open(options_.file, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "cannot write the recording " + options_.file.string();
    options_.file.clear();
    return false;
  }
  out_ << header() << std::flush;
  if (!out_) {
    error = "cannot write the recording " + options_.file.string();
    out_.close();
    options_.file.clear();
    return false;
  }
  return true;
}

// The world is not owned: detach() reaches into it, so it must outlive the attachment.
void Recorder::attach(engine::World& world) {
  detach();
  world_ = &world;
  world.input().setObserver(this);
}

void Recorder::detach() {
  if (world_ && world_->input().observer() == this) world_->input().setObserver(nullptr);
  world_ = nullptr;
}

void Recorder::add(Entry e) {
  e.frame = frames_;
  entries_.push_back(std::move(e));
}

// Only the text is set. The default branch of writeEntries prints it as it stands, which needs a
// fresh Entry's kind to be none of the input kinds.
void Recorder::addLine(std::string line) {
  Entry e;
  e.text = std::move(line);
  add(std::move(e));
}

void Recorder::inputFed(const engine::InputEvent& in) {
  Entry e;
  e.kind = in.kind;
  e.id = in.id;
  e.x = in.position.x;
  e.y = in.position.y;
  e.value = in.value;
  e.down = in.down;
  e.gesture = in.gesture;
  if (!in.name.empty()) e.text.assign(in.name);
  add(std::move(e));
}

// The path is worked out now, among the siblings the object has at this moment; later its index
// could differ.
void Recorder::textSubmitted(const engine::Object& field, std::string_view text) {
  addLine("type " + scriptWord(refPath(field)) + " " + (text.empty() ? std::string("\"\"") : scriptWord(text)));
}

void Recorder::screen(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  addLine("screen " + std::to_string(width) + " " + std::to_string(height));
}

void Recorder::paused(bool paused) { addLine(paused ? "pause" : "resume"); }

void Recorder::clockAt(engine::SysTime at, int utcOffsetSeconds) {
  addLine("clock at " + isoWithZone(at, utcOffsetSeconds));
}

void Recorder::switchSet(const std::string& label, bool on) {
  addLine("switch " + scriptWord(label) + (on ? " on" : " off"));
}

void Recorder::restarted() { addLine("restart"); }

void Recorder::afterStep(engine::World& world, engine::HeadlessServices& services) {
  // Counted before the checkpoint is added, so that its line follows the `frames` that reach the
  // hashed state: the checkpoint of frame 600 is stamped 600.
  ++frames_;
  if (options_.checkpointFrames > 0 && frames_ % options_.checkpointFrames == 0) {
    addLine("checkpoint " + std::to_string(frames_) + " " + hashText(stateHash(world, services)));
    // A write that fails (a full disk) is told at the end; the session stays whole in memory for reports.
    if (out_.is_open()) flush(error_);
  }
  // Entries are dropped only while no file is open, since flushed_ is an index into entries_ that
  // a removal at the front would shift.
  if (!out_.is_open() && options_.ringFrames > 0) {
    // The ring: whole frames leave from the front once they are older than it holds.
    const std::int64_t oldest = frames_ - options_.ringFrames;
    while (!entries_.empty() && entries_.front().frame < oldest) {
      firstKept_ = entries_.front().frame;
      entries_.pop_front();
      lost_ = true;
    }
    // Until an entry is dropped the script still begins at frame 0, however long the quiet start.
    // Afterwards its start follows the ring: at frame 1000 with 600 kept, it is 400.
    if (lost_) firstKept_ = std::max(firstKept_, oldest);
  }
}

std::string Recorder::header() const {
  std::string h = "# A session of zoo " + start_.version + (start_.commit.empty() ? "" : " (commit " + start_.commit + ")") +
                  ", recorded by " + start_.recordedBy + ": the inputs as they reached the game.\n";
  h += "# Replay it on its start state (the data folder as the session found it: FILE.start/ beside a\n";
  h += "# recording, start/ in a bug report; zoo run plays on a copy of it):\n";
  h += "#   zoo run --scene " + start_.scene + " --data-dir START --script THIS-FILE\n";
  h += "# Fingers 40 to 44 are the window's made-up ones (40 the stick's, 41 and 42 the wheel's pinch, 43 a\n";
  h += "# gamepad tap), the others the mouse's (the first free id) and touches.\n";
  h += "seed " + std::to_string(start_.seed) + "\n";
  h += "clock at " + isoWithZone(start_.clock, start_.utcOffsetSeconds) + "\n";
  if (start_.screenWidth > 0 && start_.screenHeight > 0)
    h += "screen " + std::to_string(start_.screenWidth) + " " + std::to_string(start_.screenHeight) + "\n";
  return h;
}

// `at` is the frame the script text has reached, moved on for the caller. With at = 10, an entry
// of frame 25 first writes `frames 15`; further entries of frame 25 follow directly.
void Recorder::writeEntries(std::string& out, std::size_t from, std::int64_t& at) const {
  for (std::size_t i = from; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.frame > at) {
      out += "frames " + std::to_string(e.frame - at) + "\n";
      at = e.frame;
    }
    using K = engine::InputEvent;
    auto point = [&] { return floatWord(e.x) + " " + floatWord(e.y); };
    // The mouse's move and its finger's at the same place (how the window feeds the left button): one line.
    if (e.kind == K::MouseMove && i + 1 < entries_.size()) {
      // A move to 100 200 and then finger 3 going down there become `mouse down 3 100 200`, and
      // the touch entry is skipped. A gesture touch keeps its own line, since the merged form has
      // no place for that flag.
      const Entry& f = entries_[i + 1];
      if (f.frame == e.frame && f.x == e.x && f.y == e.y && !f.gesture &&
          (f.kind == K::TouchDown || f.kind == K::TouchMove || f.kind == K::TouchUp)) {
        out += std::string(f.kind == K::TouchDown ? "mouse down " : f.kind == K::TouchMove ? "mouse drag " : "mouse up ") +
               std::to_string(f.id) + " " + point() + "\n";
        ++i;
        continue;
      }
    }
    switch (e.kind) {
      case K::TouchDown: out += "finger down " + std::to_string(e.id) + " " + point() + (e.gesture ? " gesture" : ""); break;
      case K::TouchMove: out += "finger move " + std::to_string(e.id) + " " + point(); break;
      case K::TouchUp: out += "finger up " + std::to_string(e.id) + " " + point(); break;
      case K::MouseMove: out += "mouse move " + point(); break;
      case K::MouseButton: out += "mouse button " + std::to_string(e.id) + (e.down ? " down" : " up"); break;
      case K::Wheel: out += "wheel " + floatWord(e.value); break;
      case K::Key: out += "key " + scriptWord(e.text) + (e.down ? " down" : " up"); break;
      case K::Button: out += "button " + scriptWord(e.text) + (e.down ? " down" : " up"); break;
      case K::Axis: out += "axis " + scriptWord(e.text) + " " + floatWord(e.value); break;
      default: out += e.text; break;
    }
    out += "\n";
  }
}

std::string Recorder::script(engine::World* world, engine::HeadlessServices* services) const {
  std::string out = header();
  std::int64_t at = 0;
  if (lost_) {
    out += "# The ring keeps the last " + std::to_string(options_.ringFrames) + " frames (" +
           std::to_string(options_.ringFrames / 60) + " s): the first " + std::to_string(firstKept_) +
           " frames are gone, so this does not start where the start state does and cannot replay exactly\n"
           "# (zoo play --record FILE keeps a whole session).\n";
    // The lost frames are played without input, so that the remaining entries and numbered
    // checkpoints keep their frame numbers.
    out += "frames " + std::to_string(firstKept_) + "\n";
    at = firstKept_;
  }
  writeEntries(out, 0, at);
  if (world && services && !world->hasQuit()) {
    if (frames_ > at) out += "frames " + std::to_string(frames_ - at) + "\n";
    out += "checkpoint end " + hashText(stateHash(*world, *services)) + "\n";
  }
  return out;
}

bool Recorder::flush(std::string& error) {
  if (!out_.is_open()) return true;
  std::string text;
  // Only entries added since the last flush are written; flushedAt_ carries the frame reached, so
  // the next piece goes on from there. Both move on even if the write fails.
  writeEntries(text, flushed_, flushedAt_);
  flushed_ = entries_.size();
  out_ << text << std::flush;
  if (!out_) {
    error = "cannot write the recording " + options_.file.string();
    return false;
  }
  return true;
}

bool Recorder::finish(engine::World& world, engine::HeadlessServices& services, std::string& error) {
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  if (!world.hasQuit()) {
    // The end's checkpoint comes after every frame played, however few since the last input.
    Entry e;
    // add() stamps it with the current count: a last input at frame 590 and 640 frames played give
    // `frames 50` before this line.
    e.text = "checkpoint end " + hashText(stateHash(world, services));
    add(std::move(e));
  }
  return flush(error);
}

}  // namespace zoorun
