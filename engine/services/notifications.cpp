/*
 * Keeps scheduled notifications in a map by id and mirrors the map to a JSON file; nothing here
 * delivers one. The constructor loads the file, and a change through sendRepeating(), sendOnce()
 * or cancel() rewrites it whole. Both send methods work on a copy and meet in schedule(), which
 * corrects the delay and fills in the time. A file is loaded completely or not at all, and load()
 * tries to move a damaged one aside. save() goes through a temporary file, so the previous
 * schedule stays in place until the new one is written.
 */
#include "engine/services/notifications.hpp"

#include <fcntl.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"
#include "engine/services/paths.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

// The keys must match those fromJson() reads: apart from the id, a key that differs would load as
// the field's default without an error.
json toJson(const ScheduledNotification& n) {
  return json{{"id", n.id},
              {"title", n.title},
              {"message", n.message},
              {"firstDelayMs", n.firstDelayMs},
              {"repeatMs", n.repeatMs},
              {"channel", n.channel},
              {"colour", n.colour},
              {"sound", n.sound},
              {"vibrate", n.vibrate},
              {"lights", n.lights},
              {"bigIcon", n.bigIcon},
              {"soundName", n.soundName},
              {"scheduledAt", n.scheduledAt}};
}

// Field readers for one notification object. A missing field keeps its default; a field of the wrong
// type or out of range throws std::runtime_error naming the field.
template <typename Int>
Int intValue(const json& v, const std::string& name) {
  if (!v.is_number_integer()) throw std::runtime_error(name + " is not an integer");
  // The parser stores non-negative integers as unsigned, and one above the int64_t maximum would
  // change its value if read as signed. For an int, 3000000000 fails the range check here, while
  // -5 takes the signed path below.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (!std::in_range<Int>(u)) throw std::runtime_error(name + " is out of range");
    return static_cast<Int>(u);
  }
  const auto i = v.get<std::int64_t>();
  if (!std::in_range<Int>(i)) throw std::runtime_error(name + " is out of range");
  return static_cast<Int>(i);
}

template <typename Int>
void readInt(const json& obj, const char* name, Int& out) {
  auto it = obj.find(name);
  if (it != obj.end()) out = intValue<Int>(*it, name);
}

void readString(const json& obj, const char* name, std::string& out) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  if (!it->is_string()) throw std::runtime_error(std::string(name) + " is not a string");
  out = it->get<std::string>();
}

void readBool(const json& obj, const char* name, bool& out) {
  auto it = obj.find(name);
  if (it == obj.end()) return;
  if (!it->is_boolean()) throw std::runtime_error(std::string(name) + " is not a boolean");
  out = it->get<bool>();
}

ScheduledNotification fromJson(const json& obj) {
  if (!obj.is_object()) throw std::runtime_error("entry is not an object");
  // Other fields may fall back to a default, but the id is the map key: entries without one would
  // share the default id and replace one another.
  if (!obj.contains("id")) throw std::runtime_error("entry has no id");
  ScheduledNotification n;
  readInt(obj, "id", n.id);
  readString(obj, "title", n.title);
  readString(obj, "message", n.message);
  readInt(obj, "firstDelayMs", n.firstDelayMs);
  readInt(obj, "repeatMs", n.repeatMs);
  readString(obj, "channel", n.channel);
  if (auto it = obj.find("colour"); it != obj.end()) {
    if (!it->is_array() || it->size() != n.colour.size())
      throw std::runtime_error("colour is not an array of 4 integers");
    for (std::size_t i = 0; i < n.colour.size(); ++i) n.colour[i] = intValue<int>((*it)[i], "colour");
  }
  readBool(obj, "sound", n.sound);
  readBool(obj, "vibrate", n.vibrate);
  readBool(obj, "lights", n.lights);
  readString(obj, "bigIcon", n.bigIcon);
  readString(obj, "soundName", n.soundName);
  readString(obj, "scheduledAt", n.scheduledAt);
  return n;
}

// Reads errno when called, so it has to run before a later call, such as the fclose() in save(),
// can overwrite the reason.
std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

NotificationService::~NotificationService() = default;

JsonNotificationStore::JsonNotificationStore(fs::path file, Log& log, const Clock& clock)
    : file_(std::move(file)), log_(log), clock_(clock) {
  load();
}

void JsonNotificationStore::sendRepeating(const ScheduledNotification& n) {
  ScheduledNotification copy = n;
  // Zero stands for no repeat, so an interval of -5000 is stored as 0; the warning still shows the
  // caller's value, taken from n.
  if (copy.repeatMs <= 0) {
    log_.warning("notification " + std::to_string(n.id) + " is sent as repeating with interval " +
                 std::to_string(n.repeatMs) + " ms; scheduled as one-off");
    copy.repeatMs = 0;
  }
  schedule(std::move(copy));
}

void JsonNotificationStore::sendOnce(const ScheduledNotification& n) {
  ScheduledNotification copy = n;
  copy.repeatMs = 0;
  schedule(std::move(copy));
}

void JsonNotificationStore::schedule(ScheduledNotification n) {
  if (n.firstDelayMs < 0) {
    log_.warning("notification " + std::to_string(n.id) + " has negative delay " + std::to_string(n.firstDelayMs) +
                 " ms; scheduled with no delay");
    n.firstDelayMs = 0;
  }
  if (n.scheduledAt.empty()) n.scheduledAt = isoUtc(clock_.now());
  // A second notification with the same id replaces the first. The entry stays in memory even if
  // save() fails, and the next successful save writes it with the rest.
  byId_.insert_or_assign(n.id, std::move(n));
  save();
}

void JsonNotificationStore::cancel(int id) {
  // An unknown id changes nothing, so the file is not rewritten.
  if (byId_.erase(id) > 0) save();
}

std::vector<ScheduledNotification> JsonNotificationStore::scheduled() const {
  std::vector<ScheduledNotification> out;
  out.reserve(byId_.size());
  for (const auto& [id, n] : byId_) out.push_back(n);
  return out;
}

void JsonNotificationStore::load() {
  std::error_code ec;
  // A missing file gives an empty schedule without a warning. A check that fails does too, as this
  // overload returns false instead of throwing.
  if (!fs::exists(file_, ec)) return;

  std::string problem;
  // Filled apart from byId_, so that a bad entry, even the last one, leaves nothing half loaded.
  std::map<int, ScheduledNotification> loaded;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    problem = "cannot be opened";
  } else {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      problem = "cannot be read";
    } else {
      try {
        // An empty file is not valid JSON, so it throws here and counts as damaged.
        const json doc = json::parse(text);
        if (!doc.is_object()) throw std::runtime_error("document is not an object");
        auto list = doc.find("notifications");
        if (list == doc.end() || !list->is_array()) throw std::runtime_error("notifications is not an array");
        for (const json& entry : *list) {
          ScheduledNotification n = fromJson(entry);
          const int id = n.id;
          // If the file repeats an id, the last entry wins.
          loaded.insert_or_assign(id, std::move(n));
        }
      } catch (const std::exception& e) {
        problem = e.what();
      }
    }
  }
  in.close();

  if (problem.empty()) {
    byId_ = std::move(loaded);
    return;
  }
  std::string moveError;
  // Left in place, the damaged file would be replaced by the rename in the next save() and its
  // content lost.
  if (auto aside = moveAside(file_, clock_.now(), &moveError))
    log_.warning("notification schedule " + file_.string() + " is unreadable (" + problem + "); moved aside to " +
                 aside->string() + "; starting with no notifications");
  else
    log_.warning("notification schedule " + file_.string() + " is unreadable (" + problem +
                 ") and cannot be moved aside (" + moveError + "); starting with no notifications");
}

bool JsonNotificationStore::save() {
  json list = json::array();
  for (const auto& [id, n] : byId_) list.push_back(toJson(n));
  const json doc = {{"version", kFormatVersion}, {"notifications", std::move(list)}};
  // By default dump() throws on text that is not valid UTF-8. The replace handler writes U+FFFD
  // for the bad bytes instead, so one odd title cannot stop the whole save.
  const std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

  std::error_code ec;
  // A bare file name has no parent to create. A failure here is not reported on its own; it shows
  // when the temporary file cannot be opened.
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  fs::path tmp = file_;
  tmp += ".tmp";
  // The temporary file is ours alone: whatever is left under its name (a killed save's file, a
  // symbolic link) is removed, not written through, and the file is made anew.
  fs::remove(tmp, ec);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  // fdopen() takes over the descriptor only when it succeeds; otherwise it still has to be closed
  // here.
  if (f == nullptr && fd >= 0) ::close(fd);
  if (f == nullptr) {
    log_.error("notification schedule: cannot write " + tmp.string() + ": " + errnoText());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fsync() covers only what has left the stdio buffer, so the flush must come before it.
  ok = std::fflush(f) == 0 && ok;
  std::string error = ok ? std::string() : errnoText();
  // The data must be on disk before the rename makes it the schedule.
  if (ok && ::fsync(::fileno(f)) != 0) {
    ok = false;
    error = errnoText();
  }
  // The stream is closed after an earlier failure too, but the first reason is the one kept.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errnoText();
  }
  if (ok) {
    // Both names are in the same folder, so the rename swaps the file in one step: a reader finds
    // the old schedule or the new one, not a mixture.
    fs::rename(tmp, file_, ec);
    if (ec) {
      ok = false;
      error = ec.message();
    }
  }
  if (!ok) {
    fs::remove(tmp, ec);
    log_.error("notification schedule: cannot write " + file_.string() + ": " + error);
  }
  return ok;
}

}  // namespace engine
