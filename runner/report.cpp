/*
 * Turns a session into a folder it can be replayed from, and prepares that folder for the replay.
 * StartState::capture reads the data folder into memory and must run before the session changes
 * it; writeReport later writes those bytes out beside the recorder's script, the end of the log
 * and a summary. StartState::write marks its folder, isReportStart looks for the mark, and
 * copyReportStart makes the temporary copy that a replay may alter. A failed write or copy ends
 * the work and comes back as text in `error`.
 */
#include "runner/report.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/services/clock.hpp"
#include "runner/recorder.hpp"

namespace zoorun {

namespace fs = std::filesystem;

namespace {

// Not game state: the log and the analytics are appended to, never read back; the window's files
// are its own.
bool leftOut(const std::string& name) {
  // The marker is on the list so that a session playing on a copied start folder does not capture
  // it as a save.
  return name == "zoo.log" || name == "analytics.jsonl" || name == "imgui.ini" || name == "window.ini" ||
         name == kReportStartMarker;
}

// A data folder holds a few small files; anything far bigger is no save of ours.
constexpr std::uintmax_t kLargestFile = 64u << 20;
constexpr std::uintmax_t kLogTail = 1u << 20;

bool readWhole(const fs::path& file, std::string& out, std::uintmax_t tail = 0) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  if (tail > 0) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // With a tail of 1,048,576, a log of 3,000,000 bytes is read from byte 1,951,424, which may
    // fall inside a line.
    if (size > static_cast<std::streamoff>(tail)) in.seekg(size - static_cast<std::streamoff>(tail));
    else in.seekg(0);
  }
  std::ostringstream s;
  // An empty file sets the fail bit of s, not of in, so it still counts as read.
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool writeWhole(const fs::path& file, const std::string& bytes, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Buffered bytes may reach the file only here, so the stream is tested after closing.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

StartState StartState::capture(const fs::path& dataDir) {
  StartState s;
  std::error_code ec;
  for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
    // Regular files only, never through a link.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string name = it->path().filename().string();
    // On an error file_size returns the largest value there is, so a file whose size cannot be
    // read is skipped too.
    if (leftOut(name) || it->file_size(ec) > kLargestFile) continue;
    std::string bytes;
    if (readWhole(it->path(), bytes)) s.files.emplace_back(name, std::move(bytes));
  }
  return s;
}

bool StartState::write(const fs::path& dir, std::string& error) const {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot make " + dir.string() + ": " + ec.message();
    return false;
  }
  for (const auto& [name, bytes] : files)
    if (!writeWhole(dir / name, bytes, error)) return false;
  // Written last, so a new folder cut short by a failed write stays unmarked.
  return writeWhole(dir / kReportStartMarker,
                    "The data folder a recorded session started from. zoo run plays on a copy of it.\n", error);
}

std::optional<fs::path> writeReport(const fs::path& dataDir, const Recorder& recorder, engine::World* world,
                                    engine::HeadlessServices* services, const StartState& start, const ReportInfo& info,
                                    std::string& error) {
  std::error_code ec;
  const fs::path reports = dataDir / "reports";
  const std::string stamp = engine::compactUtc(std::chrono::system_clock::now());
  // Absolute, so that the paths about.txt gives into this folder hold from any working directory.
  fs::path dir = fs::absolute(reports / stamp, ec);
  // A name already taken gets "-2", then "-3" and so on, so an earlier report is not written over.
  for (int n = 2; fs::exists(dir, ec); ++n) dir = fs::absolute(reports / (stamp + "-" + std::to_string(n)), ec);
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot make " + dir.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (!writeWhole(dir / "replay.zoo", recorder.script(world, services), error)) return std::nullopt;
  if (!start.write(dir / "start", error)) return std::nullopt;
  std::string log;
  // A log that cannot be opened is left out of the report; only a failed write of its copy ends
  // it.
  if (readWhole(dataDir / "zoo.log", log, kLogTail) && !writeWhole(dir / "zoo.log", log, error)) return std::nullopt;
  std::string about;
  about += "reason: " + info.reason + "\n";
  about += "version: " + info.version + "\n";
  about += "commit: " + (info.commit.empty() ? std::string("unknown") : info.commit) + "\n";
  about += "renderer: " + (info.renderer.empty() ? std::string("none") : info.renderer) + "\n";
  about += "scene: " + info.scene + "\n";
  about += "seed: " + std::to_string(info.seed) + "\n";
  about += "frames: " + std::to_string(recorder.frames()) + "\n";
  if (recorder.lostBeginning())
    about += "note: the recording lost its first frames (the ring keeps 10 minutes); it does not replay exactly\n";
  about += "replay headless: zoo run --scene " + info.scene + " --data-dir " + (dir / "start").string() + " --script " +
           (dir / "replay.zoo").string() + "\n";
  about += "replay in the window: zoo play --scene " + info.scene + " --replay " + dir.string() + "\n";
  if (!writeWhole(dir / "about.txt", about, error)) return std::nullopt;
  return dir;
}

bool isReportStart(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kReportStartMarker, ec);
}

std::optional<fs::path> copyReportStart(const fs::path& dir, std::string& error) {
  std::error_code ec;
  // mkdtemp overwrites the six X's in place, so afterwards pattern holds the real folder's name.
  std::string pattern = (fs::temp_directory_path(ec) / "zoo-replay-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a temporary folder";
    return std::nullopt;
  }
  const fs::path copy = pattern;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    fs::copy_file(it->path(), copy / it->path().filename(), ec);
    // Leaves before increment(ec), which would overwrite the copy's error and hide it from the
    // test below.
    if (ec) break;
  }
  if (ec) {
    error = "cannot copy " + dir.string() + ": " + ec.message();
    // Reuses ec, so the message has to be built before this.
    fs::remove_all(copy, ec);
    return std::nullopt;
  }
  return copy;
}

}  // namespace zoorun
