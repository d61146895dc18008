/*
 * Turns live state into JSON for a script's `dump` lines. objectDump describes one game object
 * with its transform, its children's names and its components' fields; serviceDump lists what one
 * platform service holds or has recorded. Both return the value and leave printing to the caller.
 * Two services take more than a read: prefs are compared with a temporary copy of the database,
 * and analytics flushes its queue before its file is read back.
 */
#include "runner/dumps.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/object.hpp"
#include "engine/services/headless.hpp"
#include "runner/commands.hpp"
#include "runner/values.hpp"

namespace zoorun {

using engine::Json;

namespace {

// What the preference database holds, read from a copy of its files so that reading it changes
// nothing on disk (opening the store itself could move a damaged file aside). Null when the store
// works in memory only or its files cannot be read.
Json prefsOnDisk(engine::HeadlessServices& svc) {
  namespace fs = std::filesystem;
  // A null result makes serviceDump leave "unsaved" empty, so an empty list beside a null "disk"
  // means nothing was compared, not that everything is saved.
  if (!svc.prefs.isOpen()) return nullptr;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "zoo-prefs-dump-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) return nullptr;
  const fs::path copy = pattern;
  Json values = nullptr;
  // SQLite's write-ahead log can hold commits that the main file lacks, so both are copied under
  // matching names. A missing file is skipped without an error; a failed copy leaves ec set, and
  // the copy is then not opened.
  for (const char* suffix : {"", "-wal"}) {
    fs::path from = svc.dataDir() / "prefs.sqlite";
    from += suffix;
    fs::path to = copy / "prefs.sqlite";
    to += suffix;
    if (fs::exists(from, ec)) fs::copy_file(from, to, ec);
    if (ec) break;
  }
  if (!ec) {
    // Opening the copy logs here, so the dump adds no lines to the game's own log.
    engine::Log quiet;
    engine::Prefs disk;
    if (disk.open(copy / "prefs.sqlite", quiet)) {
      values = Json::object();
      for (const auto& [k, v] : disk.values()) values[k] = prefValue(v);
    }
    disk.close();
  }
  fs::remove_all(copy, ec);
  return values;
}

}  // namespace

Json objectDump(engine::Object& o, const std::string& onlyType) {
  Json d;
  d["path"] = engine::objectRefText(o);
  d["name"] = o.name;
  d["tag"] = o.tag;
  d["active"] = o.activeSelf();
  d["activeInHierarchy"] = o.activeInHierarchy();
  d["position"] = vec3Value(o.transform().position());
  d["localPosition"] = vec3Value(o.transform().localPosition());
  d["rotation"] = vec3Value(o.transform().eulerAngles());
  d["scale"] = vec3Value(o.transform().localScale());
  Json kids = Json::array();
  for (const auto& ch : o.children()) kids.push_back(ch->name);
  d["children"] = kids;
  Json comps = Json::object();
  // Without a filter, an object that has no components simply gives an empty "components"; with
  // one, a match is required.
  bool found = onlyType.empty();
  for (const auto& c : o.components()) {
    if (!onlyType.empty() && c->typeName() != onlyType) continue;
    found = true;
    std::string key(c->typeName());
    // JSON keys are unique, so a second component of a type would replace the first. Three of type
    // Light become "Light", "Light#2" and "Light#3", in component order.
    for (int n = 2; comps.contains(key); ++n) key = std::string(c->typeName()) + "#" + std::to_string(n);
    Json f = engine::dumpFields(*c);
    f["enabled"] = c->enabled();
    // What its materials and clips hold (the fields themselves show only their names).
    if (Json assets = assetFields(*c); !assets.is_null()) f["assets"] = std::move(assets);
    comps[key] = std::move(f);
  }
  if (!found) throw StepError{"'" + o.name + "' has no component " + onlyType};
  d["components"] = comps;
  return d;
}

// A name in kServiceDumps also needs its branch in serviceDump, which otherwise returns only the
// "dump" key.
bool isServiceDump(const std::string& name) {
  for (const char* s : kServiceDumps)
    if (name == s) return true;
  return false;
}

Json serviceDump(engine::HeadlessServices& svc, const std::string& what) {
  Json d;
  d["dump"] = what;
  if (what == "prefs") {
    Json v = Json::object();
    for (const auto& [k, val] : svc.prefs.values()) v[k] = prefValue(val);
    Json disk = prefsOnDisk(svc);
    Json unsaved = Json::array();
    if (disk.is_object()) {
      // The first pass finds keys new or changed in memory, the second those gone from memory but
      // still on disk, so no key is listed twice. Memory {a: 1, b: 2} against disk {b: 3, c: 4}
      // gives a, b, c.
      for (const auto& [k, val] : v.items())
        if (!disk.contains(k) || disk[k] != val) unsaved.push_back(k);
      for (const auto& [k, val] : disk.items())
        if (!v.contains(k)) unsaved.push_back(k);
      std::sort(unsaved.begin(), unsaved.end());
    }
    d["values"] = v;
    d["disk"] = disk;
    d["unsaved"] = unsaved;
  } else if (what == "log") {
    Json lines = Json::array();
    for (const auto& l : svc.log.lines())
      lines.push_back(Json{{"level", std::string(engine::toString(l.level))}, {"text", l.text}});
    d["lines"] = lines;
  } else if (what == "analytics") {
    Json ev = Json::array();
    for (const auto& e : svc.analytics->events()) {
      Json j{{"time", e.time}, {"event", e.event}, {"strings", e.strings}};
      if (e.status) j["status"] = std::string(engine::toString(*e.status));
      ev.push_back(j);
    }
    d["events"] = ev;
    // Inside the data folder, by its name there: a temporary folder's path differs from run to run.
    std::error_code ec;
    // A relative path that starts with ".." lies outside the data folder, so the file's own path
    // is printed instead: under /data, /data/log/e.txt becomes log/e.txt, but /other/e.txt stays
    // whole.
    std::filesystem::path rel = std::filesystem::relative(svc.analytics->file(), svc.dataDir(), ec);
    d["file"] = (ec || rel.empty() || *rel.begin() == "..") ? svc.analytics->file().string() : rel.string();
    // What the data folder's file holds, read back once everything queued is written.
    svc.analytics->flush();
    Json lines = Json::array();
    std::ifstream in(svc.analytics->file());
    for (std::string line; std::getline(in, line);) {
      // Parsed without exceptions: a line that is not valid JSON is kept as a plain string, so a
      // damaged file still shows.
      Json j = Json::parse(line, nullptr, false);
      lines.push_back(j.is_discarded() ? Json(line) : j);
    }
    d["fileLines"] = lines;
  } else if (what == "notifications") {
    Json list = Json::array();
    for (const auto& x : svc.notifications->scheduled())
      list.push_back(Json{{"id", x.id}, {"title", x.title}, {"message", x.message}, {"firstDelayMs", x.firstDelayMs},
                          {"repeatMs", x.repeatMs}, {"channel", x.channel}, {"colour", x.colour}});
    d["scheduled"] = list;
  } else if (what == "vibration") {
    Json list = Json::array();
    for (const auto& v : svc.vibration.calls())
      list.push_back(Json{{"kind", v.kind}, {"ms", v.ms}, {"pattern", v.pattern}, {"repeat", v.repeat}});
    d["calls"] = list;
  } else if (what == "audio") {
    Json list = Json::array();
    for (const auto& e : svc.audio.events())
      list.push_back(Json{{"kind", e.kind}, {"source", e.event.sourceId}, {"clip", e.event.clip},
                          {"volume", engine::dumpFloat(e.event.volume)}, {"oneShot", e.event.oneShot},
                          {"loop", e.event.loop}, {"time", e.event.time}});
    d["events"] = list;
  }
  return d;
}

}  // namespace zoorun
