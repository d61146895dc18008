/*
 * Plays one game headless under the autopilot and turns what happened into a summary, report files
 * and an exit code. runSim refuses bad input before anything plays, then repeats one cycle a
 * frame: the pilot acts, the session steps, the recorder looks at the result. The recorder's view
 * decides when a goal is reached or the run is stuck. The summary is put together from the
 * recorder, the pilot and the game's log while the game is still up, and the files, the record and
 * the streams are served from it before the session quits. The first failure to set the exit code
 * keeps it.
 */
#include "sim/sim_run.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"
#include "runner/session.hpp"
#include "sim/autopilot.hpp"
#include "sim/plot.hpp"
#include "sim/player.hpp"
#include "sim/report.hpp"
#include "sim/sweep.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"

namespace zoosim {

namespace {

// Rounds to whole seconds before splitting them, so 59.6 s reads 0:01:00 and not 0:00:60. Hours
// are not wrapped into days.
std::string clockText(double seconds) {
  const long long s = std::llround(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string minutes(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f min", seconds / 60.0);
  return buf;
}

// The terminal's width for the progress line.
std::size_t terminalColumns() {
  // The call fails when the error stream is no terminal; that case, and a width under 40 columns,
  // falls back to 100.
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) return ws.ws_col;
  return 100;
}

// Where the keeper is and what the screen shows him, for the report of a stuck run.
std::string situation(engine::World& world, const Autopilot& pilot) {
  // Without a player controller only the autopilot's activity and the wallet are told, so this
  // also works for a run stuck before the keeper exists.
  std::ostringstream s;
  zoo::PlayerController* pc = zoo::PlayerController::Instance.get();
  if (pc) {
    const engine::Vec3 p = pc->transform().position();
    char at[64];
    std::snprintf(at, sizeof at, "(%.1f, %.1f)", p.x, p.z);
    s << "the keeper stood at " << at << "; ";
  }
  s << "the autopilot was " << pilot.doing() << "; wallet " << zoo::UserProfile::CoinBalance();
  if (pc) {
    s << ", ticket price " << pc->coins << ", visitors " << pc->PeopleCount << " / " << pc->MaxPeople;
    if (!pc->isTutorialDone) {
      std::string panels;
      // Looks at the direct children of the tutorial node and names those active in the hierarchy;
      // a missing screen container or node reads as "no panel".
      if (zoo::ScreenContainer* hud = zoo::ScreenContainer::Instance.get(); hud && hud->Tutorials)
        for (const auto& child : hud->Tutorials->children())
          if (child->activeInHierarchy()) panels += (panels.empty() ? "" : ", ") + child->name;
      s << "; the tutorial shows " << (panels.empty() ? "no panel" : panels);
    }
  }
  (void)world;
  return s.str();
}

// The grid as a picture, north (-z) up and +x to the left as the camera shows the zoo, blocked cells dark,
// the keeper's trail over it from blue (start) to red (end).
bool writeMap(const NavGrid& grid, const std::vector<engine::Vec2>& trail, const std::filesystem::path& file, std::string& error) {
  // Two pixels a cell, so a grid of 100 by 80 cells becomes a picture of 200 by 160.
  const int scale = 2, w = grid.width(), d = grid.depth();
  Picture p(w * scale, d * scale, {236, 236, 228});
  // Takes a ground point whose y holds the world's z. x is mirrored: in a grid 100 cells wide, a
  // point 10 cells from the origin lands at pixel (100 - 10) * 2 = 180.
  auto pixel = [&](engine::Vec2 g) {
    const engine::Vec2 o = grid.origin();
    return engine::Vec2((static_cast<float>(w) - (g.x - o.x) / NavGrid::kCell) * scale,
                        ((g.y - o.y) / NavGrid::kCell) * scale);
  };
  // Cells are stored row by row along x. The rectangle uses the same mirroring as the trail: of
  // 100 columns, cell 0 covers pixels 198 to 200.
  for (int z = 0; z < d; ++z)
    for (int x = 0; x < w; ++x)
      if (grid.cells()[static_cast<std::size_t>(z) * w + x]) p.rect((w - 1 - x) * scale, z * scale, (w - x) * scale, (z + 1) * scale, {70, 70, 80});
  // Each piece joins a point to the one before it, hence the start at 1. k stays below 1, which
  // keeps both colour sums within a byte.
  for (std::size_t i = 1; i < trail.size(); ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(trail.size());
    const Rgb c{static_cast<std::uint8_t>(40 + 200 * k), 60, static_cast<std::uint8_t>(230 - 200 * k)};
    const engine::Vec2 a = pixel(trail[i - 1]), b = pixel(trail[i]);
    // Two trail points 20 units or more apart are left unjoined, so a jump of the keeper draws no
    // line across the map.
    if (glm::distance(trail[i - 1], trail[i]) < 20.0f) p.line(a.x, a.y, b.x, b.y, c, 1.5f);
  }
  return writePng(p, file, error);
}

}  // namespace

SimResult runSim(const SimOptions& options, std::ostream& out, std::ostream& err) {
  SimResult result;
  const std::optional<PlayerProfile> player = playerFor(options.player, options.seed);
  if (!player) {
    err << "zoo sim: no player profile is called " << options.player << "\n";
    result.exitCode = kSimBadInput;
    return result;
  }
  // The session is given the overlay's paths, so the overlay is declared first and is destroyed
  // after the session.
  EconomyOverlay overlay;
  if (std::string error; !overlay.prepare(options.scene, options.assetsDir, options.settings, error)) {
    err << "zoo sim: " << error << "\n";
    result.exitCode = kSimBadInput;
    return result;
  }
  zoorun::SessionOptions so;
  so.scene = overlay.scene();
  so.assetsDir = overlay.assetsDir();
  so.dataDir = options.dataDir;
  so.seed = options.seed;
  so.version = options.version;
  zoorun::Session session(so);
  std::string problems;
  if (!session.start(problems)) {
    err << "zoo sim: the scene " << options.scene.string() << " does not load:\n" << problems;
    result.exitCode = kSimBadInput;
    return result;
  }

  // One seed goes to the profile choice, the session and the autopilot alike; giving them
  // different ones would break the repeatability of a run.
  AutopilotOptions ao;
  ao.storeCoins = options.storeCoins;
  ao.player = *player;
  ao.seed = options.seed;
  Autopilot pilot(ao);
  Recorder recorder;
  // Sixty frames a game second: 4 hours are 864000 frames. Negative hours count as 0, which plays
  // nothing but still reports.
  const long long frames = std::llround(std::max(0.0, options.hours) * 3600.0 * 60.0);
  const auto wallStart = std::chrono::steady_clock::now();
  auto lastBar = wallStart;
  const std::size_t columns = options.progressBar ? terminalColumns() - 1 : 0;
  engine::World* world = session.world();
  long long frame = 0;
  std::vector<engine::Vec2> trail;
  for (; frame < frames; ++frame) {
    // The world is asked for again each frame; a missing one, or one that has quit, ends the run
    // without calling it stuck.
    world = session.world();
    if (!world || world->hasQuit()) break;
    // The order matters: the pilot's input has to be in place before the step that plays it, and
    // the recorder has to see the frame's outcome.
    pilot.beforeFrame(*world);
    session.step();
    recorder.afterFrame(*world, pilot);
    // Every tenth frame is six points a game second, gathered only when a map is wanted.
    if (!options.mapPng.empty() && frame % 10 == 0)
      if (zoo::PlayerController* pc = zoo::PlayerController::Instance.get())
        trail.emplace_back(pc->transform().position().x, pc->transform().position().z);
    // Checked before the stall, so a goal reached on this frame ends the run as a success.
    if ((options.until == SimGoal::Tutorial && recorder.tutorialDone()) ||
        (options.until == SimGoal::Everything && recorder.everythingOpen()))
      break;
    // Both times are game time, so a slow machine cannot make a run look stuck.
    if (world->timeAsDouble() - recorder.lastProgress() > options.stallSeconds) {
      result.stuck = true;
      break;
    }
    // The wall clock is read once in ten game seconds, and the line is redrawn at most four times
    // a second.
    if (options.progressBar && frame % 600 == 0) {
      const auto wall = std::chrono::steady_clock::now();
      if (wall - lastBar > std::chrono::milliseconds(250)) {
        lastBar = wall;
        // Measures progress against the hours limit, not the goal. The frame number is below the
        // total here, so at most 29 of the 30 places fill.
        const double done = static_cast<double>(frame) / static_cast<double>(frames);
        const int width = 30, filled = static_cast<int>(done * width);
        std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(width - filled), '.') + "] " +
                           clockText(world->timeAsDouble()) + " coins " + std::to_string(zoo::UserProfile::CoinBalance()) +
                           "  " + pilot.doing();
        // The carriage return counts as a character of the line. On a terminal of 100 columns the
        // padded line is 100 characters, 99 of them visible, so it does not wrap and covers the
        // longer line before it.
        if (line.size() > columns) line.resize(columns);
        err << line << std::string(columns + 1 - line.size(), ' ') << std::flush;
      }
    }
  }
  if (options.progressBar) err << "\r" << std::string(columns + 1, ' ') << "\r" << std::flush;
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  world = session.world();
  result.gameSeconds = world ? world->timeAsDouble() : 0.0;
  result.tutorialDone = recorder.tutorialDone();
  result.everythingOpen = recorder.everythingOpen();
  result.storeCoins = pilot.storeCoins();

  // The game's own errors count against the run, as they do for a script, and so do those of its start:
  // a game that could not read what it starts from (its profile's defaults, say) plays another game.
  std::string firstError;
  for (const engine::LogLine& l : session.services().log.linesSince(0))
    if (l.level >= engine::LogLevel::Error) {
      // Counts every error line but keeps the text of the first alone.
      if (result.errors++ == 0) firstError = l.text;
    }

  std::ostringstream s;
  char head[200];
  std::snprintf(head, sizeof head, "zoo sim: %s of game time on %s (seed %llu) in %.1f s of wall time (%.0fx)\n",
                clockText(result.gameSeconds).c_str(), options.scene.filename().string().c_str(),
                static_cast<unsigned long long>(options.seed), wallSeconds,
                wallSeconds > 0 ? result.gameSeconds / wallSeconds : 0.0);
  s << head;
  s << "player: " << player->name << " (" << player->about << ")";
  if (!options.settings.empty()) s << "; changed: " << settingsText(options.settings);
  s << "\n";
  // Matches the name literally, so these strings must stay the ones the recorder marks; another
  // spelling reads as "not reached".
  auto when = [&](const std::string& name) {
    for (const Milestone& m : recorder.milestones())
      if (m.name == name) return "at " + minutes(m.seconds);
    return std::string("not reached");
  };
  s << "tutorial done: " << when("the tutorial is done") << "\n";
  s << "every gate, enclosure and shop open: " << when("every gate, enclosure and shop is open") << "\n";
  if (!recorder.everythingOpen()) {
    std::string missing;
    // Each name ends in " open", whose 5 characters are cut for the list: "gate 1 open" becomes
    // "gate 1".
    for (const char* name : {"gate 1 open", "gate 2 open", "gate 3 open", "gate 4 open", "gate 5 open", "gate 6 open",
                             "gate 7 open", "monster enclosure open", "unicorn enclosure open", "dinosaur enclosure open",
                             "coffee shop open", "ice-cream shop open"})
      if (!recorder.reached(name)) missing += (missing.empty() ? "" : ", ") + std::string(name).substr(0, std::string(name).size() - 5);
    s << "  still closed: " << missing << "\n";
  }
  s << "coins taken from the store: " << result.storeCoins << "; the autopilot tapped " << pilot.taps()
    << " buttons and dragged " << pilot.drags() << " animals\n";
  // The wallet is read now, while the other figures come from the last minute's sample and can be
  // a little older.
  if (!recorder.samples().empty()) {
    const Sample& last = recorder.samples().back();
    s << "at the end: wallet " << zoo::UserProfile::CoinBalance() << ", ticket price " << last.ticket << ", visitors "
      << last.visitors << " / " << last.capacity << ", animals lion " << last.animals[0] << ", monster " << last.animals[1]
      << ", unicorn " << last.animals[2] << ", dinosaur " << last.animals[3] << "\n";
  }
  if (result.stuck && world) {
    s << "STUCK: nothing progressed for " << minutes(options.stallSeconds) << " (since " << clockText(recorder.lastProgress())
      << "): " << situation(*world, pilot) << "\n";
    result.exitCode = kSimStuck;
  }
  // A stuck run keeps its own code even when the game also logged errors.
  if (result.errors > 0) {
    s << "the game logged " << result.errors << " error line(s); the first: " << firstError << "\n";
    if (result.exitCode == kSimOk) result.exitCode = kSimGameErrors;
  }
  s << "milestones:\n";
  for (const Milestone& m : recorder.milestones()) s << "  " << clockText(m.seconds) << "  " << m.name << "\n";
  result.summary = s.str();

  if (!options.reportDir.empty()) {
    std::string error;
    if (!recorder.write(options.reportDir, result.summary, error)) {
      err << "zoo sim: " << error << "\n";
      if (result.exitCode == kSimOk) result.exitCode = kSimBadInput;
    }
  }
  // An empty error means writeMap was not called because no grid was built. A failed map is told
  // but leaves the exit code alone.
  if (!options.mapPng.empty()) {
    std::string error;
    if (!pilot.grid().built() || !writeMap(pilot.grid(), trail, options.mapPng, error))
      err << "zoo sim: the map: " << (error.empty() ? "the autopilot built no grid" : error) << "\n";
  }
  // Built after the report files, so the exit code inside the record already includes a failure to
  // write them.
  if (!options.record.empty()) {
    const std::string record =
        gameRecord(options.seed, player->name, settingsText(options.settings), result, recorder, pilot.storeCoins());
    if (options.record == "-") {
      out << record;
    } else if (std::string error; !writeText(options.record, record, error)) {
      err << "zoo sim: " << error << "\n";
      if (result.exitCode == kSimOk) result.exitCode = kSimBadInput;
    }
  }
  // With "-" the output stream carries the JSON alone; a stuck run then still tells its story on
  // the error stream.
  if (options.record != "-" || result.exitCode == kSimStuck) (result.exitCode == kSimStuck ? err : out) << result.summary;
  session.quit();
  return result;
}

}  // namespace zoosim
