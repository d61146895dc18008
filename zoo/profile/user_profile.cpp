#include "zoo/profile/user_profile.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <exception>
#include <mutex>

#include "engine/core/world.hpp"
#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "engine/services/resources.hpp"
#include "zoo/profile/data_encryptor.hpp"
#include "zoo/profile/profile_codec.hpp"
#include "zoo/screens/game_play.hpp"
#include "zoo/services/analytics_manager.hpp"

namespace zoo {

engine::Ref<UserProfile> UserProfile::Instance;
ProfileEvent<int, bool> UserProfile::OnCoinsUpdated;
ProfileEvent<const std::string&> UserProfile::OnPowerCountUpdated;
int UserProfile::_CoinBalance = 0;
std::vector<PowerData> UserProfile::_PowerDetails;

namespace {

constexpr const char* kTemplateResource = "DataFiles/UserData";
constexpr int kResetCoinValue = 50;  // what ResetCoins stores: a new start comes back with 50 coins

engine::Log* profileLog() {
  UserProfile* p = UserProfile::Instance.get();
  return p ? &p->world().log() : nullptr;
}

void logLine(engine::LogLevel level, const std::string& text) {
  if (engine::Log* log = profileLog()) log->write(level, text);
  else std::fprintf(stderr, "%s %s\n", std::string(engine::toString(level)).c_str(), text.c_str());
}
void logError(const std::string& text) { logLine(engine::LogLevel::Error, text); }
void logInfo(const std::string& text) { logLine(engine::LogLevel::Info, text); }
void logWarning(const std::string& text) { logLine(engine::LogLevel::Warning, text); }

pugi::xml_attribute attributeOf(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  return a ? a : node.append_attribute(name);
}

void setIntAttribute(pugi::xml_node node, const char* name, int value) {
  attributeOf(node, name).set_value(std::to_string(value).c_str());
}

// A CoinValue text that is a number but not one an int holds, clamped to the int range (NaN: 0).
std::optional<int> clampedCoins(const char* text) {
  std::string_view t(text);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  const bool allDigits = t.find_first_not_of("0123456789", t.front() == '-' || t.front() == '+' ? 1 : 0) ==
                         std::string_view::npos && t.size() > (t.front() == '-' || t.front() == '+' ? 1u : 0u);
  if (allDigits) return t.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  char* end = nullptr;
  const std::string s(t);
  const double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

}  // namespace

// Whether the document's CoinValue, if it has one, holds a whole number the wallet can hold.
bool UserProfile::coinsReadable(const pugi::xml_document& doc) {
  pugi::xml_node coin = doc.document_element().child("CoinValue");
  return !coin || !coin.attribute("value") || profiledoc::intAttribute(coin, "value").has_value() ||
         !clampedCoins(coin.attribute("value").value());
}

// ---- statics ----------------------------------------------------------------------------------

void UserProfile::resetStatics() {
  Instance = nullptr;
  _CoinBalance = 0;
  _PowerDetails.clear();
  OnCoinsUpdated.clear();
  OnPowerCountUpdated.clear();
  DataEncryptor::resetStatics();
}

void UserProfile::fields(engine::FieldVisitor& v) {
  v.required("CharacterTexturesList", CharacterTexturesList);
  v("ListOfRandomNames", ListOfRandomNames);
  v("PlayerName", PlayerName);
  v("NetID", NetID);
  v("DressID", DressID);
  v("AnimationID", AnimationID);
  v("CharacterID", CharacterID);
  v("IsGameStart", IsGameStart);
  v("IsTutorialOn", IsTutorialOn);
  // The static wallet and power list, so that dumps and scripts read them on the component.
  v("CoinBalance", _CoinBalance);
  v("PowerDetails", _PowerDetails);
}

void UserProfile::methods(engine::MethodTable::Builder<UserProfile>& m) {
  m.add("AddCoins", &UserProfile::AddCoins)
      .add("DeductCoins", &UserProfile::DeductCoins)
      .add("SetDirectCoins", &UserProfile::SetDirectCoins)
      .add("ResetCoins", &UserProfile::ResetCoins)
      .add("Send_MoneyEvent", &UserProfile::Send_MoneyEvent)
      .add("FireCoinUpdateEvent", &UserProfile::FireCoinUpdateEvent)
      .add("OnPowerCountUpdate", &UserProfile::OnPowerCountUpdate)
      .add("UpdateDressID", &UserProfile::UpdateDressID)
      .add("UpdateAnimationID", &UserProfile::UpdateAnimationID)
      .add("UpdateCharacterID", static_cast<void (UserProfile::*)(int)>(&UserProfile::UpdateCharacterID))
      .add("UpdateNetID", &UserProfile::UpdateNetID);
}

const engine::Platform* UserProfile::platform() {
  UserProfile* p = Instance.get();
  return p ? &p->world().platform() : nullptr;
}

void UserProfile::reportHandlerFailure(const char* event, std::exception_ptr e) {
  if (UserProfile* p = Instance.get()) {
    p->world().reportException(p, event, e);
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    logError(std::string(event) + ": a handler failed: " + ex.what());
  } catch (...) {
    logError(std::string(event) + ": a handler failed");
  }
}

void UserProfile::raiseCoinsUpdated(int balance, bool isDeduct) {
  OnCoinsUpdated.raise([](std::exception_ptr e) { reportHandlerFailure("OnCoinsUpdated", e); }, balance, isDeduct);
}

void UserProfile::raisePowerCountUpdated() {
  static const std::string kPower = "power";
  OnPowerCountUpdated.raise([](std::exception_ptr e) { reportHandlerFailure("OnPowerCountUpdated", e); }, kPower);
}

// ---- coins ------------------------------------------------------------------------------------

void UserProfile::AddCoins(int coinValue) { changeCoins(CoinOp::Add, coinValue); }
void UserProfile::DeductCoins(int coinValue) { changeCoins(CoinOp::Deduct, coinValue); }
void UserProfile::SetDirectCoins(int coinValue) { changeCoins(CoinOp::Set, coinValue); }
void UserProfile::ResetCoins() { changeCoins(CoinOp::Reset, 0); }

// Every coin change: the balance (clamped to the 32-bit range), the announcement and its copy under
// "TotalCoins" while someone listens, the milestones for an addition, then the stored value.
void UserProfile::changeCoins(CoinOp op, int coinValue) {
  const std::int64_t balance = _CoinBalance;
  switch (op) {
    case CoinOp::Add: _CoinBalance = profiledoc::clampToInt(balance + coinValue); break;
    case CoinOp::Deduct: _CoinBalance = profiledoc::clampToInt(balance - coinValue); break;
    case CoinOp::Set: _CoinBalance = coinValue; break;
    case CoinOp::Reset: _CoinBalance = 0; break;
  }
  const int newBalance = _CoinBalance;
  if (!OnCoinsUpdated.empty()) {
    raiseCoinsUpdated(newBalance, op == CoinOp::Deduct);
    if (const engine::Platform* p = platform(); p && p->prefs) p->prefs->setInt(kTotalCoinsKey, newBalance);
  }
  if (op == CoinOp::Add) {
    // The milestones never stop the coin change.
    try {
      Send_MoneyEvent(coinValue);
    } catch (...) {
      reportHandlerFailure("Send_MoneyEvent", std::current_exception());
    }
  }
  storeCoins(op, coinValue);
}

// The stored value moves by the same amount as the balance, starting from the stored value.
void UserProfile::storeCoins(CoinOp op, int coinValue) {
  UserProfile* self = Instance.get();
  if (!self || !self->xdoc_userData) return;  // no document: the change lives in memory only
  pugi::xml_node coin = self->xdoc_userData->document_element().child("CoinValue");
  if (!coin) {
    logError("profile: the document has no CoinValue; the coin change is not stored");
    return;
  }
  int stored = 0;
  if (op == CoinOp::Add || op == CoinOp::Deduct) {
    auto current = profiledoc::intAttribute(coin, "value");
    if (!current) {
      logError("profile: CoinValue has no numeric value; the coin change is not stored");
      return;
    }
    stored = profiledoc::clampToInt(op == CoinOp::Add ? std::int64_t{*current} + coinValue
                                                      : std::int64_t{*current} - coinValue);
  } else {
    stored = op == CoinOp::Set ? coinValue : kResetCoinValue;
  }
  setIntAttribute(coin, "value", stored);
  self->mirrorStoredCoins(stored);
  self->saveDocument(stored);
}

// The stored coin value goes into the preferences too, with the zoo's progress: the profile file is
// written by its own writer at its own moments, so after a kill the two files may come from different
// moments (a pad paid in one, the coins not deducted in the other). The preferences' copy comes from
// the same flush as the purchases, and a restart that finds the file apart from it takes the copy.
void UserProfile::mirrorStoredCoins(int stored) {
  if (const engine::Platform* p = platform(); p && p->prefs) p->prefs->setInt(kProfileCoinsKey, stored);
}

void UserProfile::FireCoinUpdateEvent(int coinValue) {
  if (OnCoinsUpdated.empty()) return;
  raiseCoinsUpdated(coinValue, true);
  if (const engine::Platform* p = platform(); p && p->prefs) p->prefs->setInt(kTotalCoinsKey, coinValue);
}

// The lifetime total and its milestones. The marker holds the next milestone that opens the walk;
// after the last one it holds kNoMilestoneLeft and the walk never runs again, even when the total has
// reached the top of the 32-bit range.
void UserProfile::Send_MoneyEvent(int moneyValue) {
  const engine::Platform* p = platform();
  if (!p || !p->prefs) return;  // no profile: nowhere to keep the total
  engine::Prefs& prefs = *p->prefs;
  const int total = profiledoc::clampToInt(std::int64_t{prefs.getInt(kLifeTimeMoneyKey, 0)} + moneyValue);
  prefs.setInt(kLifeTimeMoneyKey, total);
  const int marker = prefs.getInt(kLifeTimeMoneyLastKey, 0);
  if (marker == kNoMilestoneLeft || total < marker) return;
  constexpr std::size_t n = std::size(kMoneyMilestones);
  for (std::size_t i = 0; i < n; ++i) {
    const int milestone = kMoneyMilestones[i];
    if (milestone > total) continue;
    if (AnalyticsManager* a = AnalyticsManager::Instance.get()) a->SendCollectMoneyEvent(milestone);
    prefs.setInt(kLifeTimeMoneyLastKey, i + 1 < n ? kMoneyMilestones[i + 1] : kNoMilestoneLeft);
  }
}

// ---- powers -----------------------------------------------------------------------------------

PowerData* UserProfile::GetPowerDetails(int PowerId) const {
  for (PowerData& p : _PowerDetails)
    if (p._powerId == PowerId) return &p;
  return nullptr;
}

int UserProfile::GetPowerCount(int PowerId) const {
  const PowerData* p = GetPowerDetails(PowerId);
  return p ? p->_powerCount : 0;
}

int UserProfile::GetPowerCoinValue(int powerId) const {
  const PowerData* p = GetPowerDetails(powerId);
  return p ? p->_powerValue : 0;
}

bool UserProfile::GetPowerUnlockStatus(int PowerId) const {
  const engine::Platform& p = world().platform();
  if (!p.prefs) return false;
  return p.prefs->getInt("Power_" + std::to_string(PowerId) + "_Unlocked", 0) != 0;
}

void UserProfile::SetPowerCount(int PowerId, int PowerCount) {
  if (PowerData* p = GetPowerDetails(PowerId)) {
    p->_powerCount = PowerCount;
    if (xdoc_userData)
      for (pugi::xml_node power : profiledoc::descendants(xdoc_userData->document_element(), "Power"))
        if (profiledoc::intAttribute(power, "id") == PowerId) setIntAttribute(power, "value", PowerCount);
    raisePowerCountUpdated();
  }
  if (xdoc_userData) saveDocument();
}

void UserProfile::OnPowerCountUpdate() { raisePowerCountUpdated(); }

// ---- creation and the document ----------------------------------------------------------------

UserProfile::~UserProfile() {
  // The cipher logs to this world's log; the log may go away with the world.
  if (log_) DataEncryptor::ReleaseLog(log_);
}

void UserProfile::awake() {
  if (!Instance) Instance = this;
  log_ = &world().log();
  DataEncryptor::SetLog(log_);
  world().keepScreenAwake = true;

  engine::DocumentStore* store = world().platform().documents;
  if (FileExists(userDataXMLName) && store && !store->isRegularFile(userDataXMLName)) {
    // A link (or a folder) under the profile's name is the player's own arrangement: the game neither
    // follows it nor puts a file of its own in its place.
    logError(std::string("profile: ") + userDataXMLName + " in " + store->folder().string() +
             " is not a regular file (a symbolic link?); the profile is read and written only as a regular "
             "file, so no profile is loaded and nothing there is changed");
  } else if (FileExists(userDataXMLName)) {
    loadedFromFile_ = true;
    xdoc_userData = ParseXML(userDataXMLName, true, false);
    if (xdoc_userData && !coinsReadable(*xdoc_userData)) {
      // A coin value no wallet holds is damage: the backup, else the value clamped (below).
      XDocument backup = store && store->hasBackup(userDataXMLName) ? readProfileFile(userDataXMLName, true) : nullptr;
      if (backup && coinsReadable(*backup)) {
        logWarning(std::string("profile: ") + userDataXMLName + " holds a CoinValue that is not a whole number of " +
                   "coins the wallet can hold; its backup is used");
        xdoc_userData = std::move(backup);
        store->setAside(userDataXMLName);
        saveDocument();
        store->flush();
      }
    }
    if (!xdoc_userData) {
      // The backup is for this case only: a file that is there and does not decode.
      if (store && store->hasBackup(userDataXMLName)) xdoc_userData = readProfileFile(userDataXMLName, true);
      if (xdoc_userData) {
        // The damaged file is kept aside, so the next save does not make it the backup, and the
        // recovered profile takes its place at once: a missing file means a new profile.
        logWarning(std::string("profile: ") + userDataXMLName + " does not decode; its backup is used");
        if (store) {
          store->setAside(userDataXMLName);
          saveDocument();
          store->flush();
        }
      } else {
        logError(std::string("profile: ") + userDataXMLName +
                 " does not decode and has no usable backup; no profile is loaded and the file is left as it is");
      }
    }
  } else {
    // No file: a new profile from the template. A backup left beside it would become the new file's
    // backup at its next save and be lost, though it may be the only copy of a player's progress:
    // it is kept aside first, and the log says where.
    if (store && store->hasBackup(userDataXMLName)) {
      std::string error;
      auto aside = store->setAside(userDataXMLName, true, &error);
      if (!aside) {
        logError(std::string("profile: ") + userDataXMLName + " is missing and its backup cannot be kept aside (" +
                 error + "); no profile is loaded, so the backup is not overwritten");
        return;
      }
      logWarning(std::string("profile: ") + userDataXMLName + " is missing but its backup is there; a new profile " +
                 "is made from the template and the backup is kept aside as " + aside->string());
    }
    xdoc_userData = CreateXMl(nullptr, userDataXMLName, kTemplateResource);
  }
  if (xdoc_userData) loadDocument();
}

// The load steps in order. A Power element that lacks an attribute (or holds one that is not a
// number) is skipped: stopping there would lose the coins and selections after it at every start,
// while the stored balance goes on growing. Any other required value that is missing stops the load at
// its element, and the document stays loaded.
void UserProfile::loadDocument() {
  pugi::xml_node root = xdoc_userData->document_element();
  auto stop = [](const std::string& what) {
    logWarning("profile: " + what + "; the rest of the profile is not loaded");
  };

  int position = 0;
  for (pugi::xml_node power : profiledoc::descendants(root, "Power")) {
    ++position;
    auto id = profiledoc::intAttribute(power, "id");
    auto value = profiledoc::intAttribute(power, "value");
    pugi::xml_attribute desc = power.attribute("Desc");
    auto price = profiledoc::intAttribute(power, "PowerValue");
    if (!id || !value || !desc || !price) {
      logWarning("profile: a Power element (number " + std::to_string(position) +
                 ") lacks a numeric id, value, PowerValue or a Desc; it is skipped");
      continue;
    }
    _PowerDetails.emplace_back(*id, *value, desc.value(), *price);
  }

  if (pugi::xml_node coin = root.child("CoinValue")) {
    auto value = profiledoc::intAttribute(coin, "value");
    if (!value) {
      // A number out of the wallet's range (or not a number) with no usable backup: clamped, so that
      // the session's coin changes are stored rather than silently dropped.
      const char* text = coin.attribute("value").value();
      if (auto clamped = clampedCoins(text)) {
        logWarning(std::string("profile: CoinValue '") + std::string(text).substr(0, 40) +
                   "' is not a whole number of coins the wallet can hold; it is taken as " + std::to_string(*clamped));
        setIntAttribute(coin, "value", *clamped);
        value = clamped;
        saveDocument(*clamped);
      } else {
        return stop("CoinValue lacks a numeric value");
      }
    }
    _CoinBalance = *value;
    const engine::Platform& platform = world().platform();
    if (platform.prefs && loadedFromFile_ && platform.prefs->hasKey(kProfileCoinsKey)) {
      const int mirrored = platform.prefs->getInt(kProfileCoinsKey, *value);
      if (mirrored != *value) {
        logInfo(std::string("profile: ") + userDataXMLName + " holds " + std::to_string(*value) +
                " coins, the preferences saved with the zoo's progress " + std::to_string(mirrored) +
                " (the profile's last save did not reach the disk); " + std::to_string(mirrored) + " is used");
        _CoinBalance = mirrored;
        setIntAttribute(coin, "value", mirrored);
        saveDocument(mirrored);
      }
    }
    mirrorStoredCoins(_CoinBalance);
    raiseCoinsUpdated(_CoinBalance, false);
  }

  struct Selected {
    const char* element;
    int UserProfile::*field;
  };
  static constexpr Selected kSelected[] = {{"PlayerNetID", &UserProfile::NetID},
                                           {"PlayerDressID", &UserProfile::DressID},
                                           {"DanceAnimationID", &UserProfile::AnimationID},
                                           {"PlayerCharacterID", &UserProfile::CharacterID}};
  for (const Selected& s : kSelected) {
    pugi::xml_node el = root.child(s.element);
    if (!el) continue;
    auto value = profiledoc::intAttribute(el, "value");
    if (!value) return stop(std::string(s.element) + " lacks a numeric value");
    this->*s.field = *value;
  }

  PlayerName = world().platform().prefs ? world().prefs().getString(kPlayerNameKey, "Player") : "Player";
  raisePowerCountUpdated();
}

bool UserProfile::FileExists(const std::string& path) const {
  engine::DocumentStore* store = world().platform().documents;
  return store && store->exists(path);
}

XDocument UserProfile::DecodeProfileText(const std::string& text, std::string* error) {
  // A file that does not decrypt is taken as it stands: a plain XML profile is accepted.
  return acceptable(profiledoc::parse(DataEncryptor::Decrypt(text), error), error);
}

// A document the game could not write back (see profile_codec.hpp) is refused as it is read.
XDocument UserProfile::acceptable(XDocument doc, std::string* error) {
  const engine::Platform* p = platform();
  const std::size_t limit = p && p->documents ? p->documents->maxBytes() : engine::DocumentStore::kMaxDocumentBytes;
  if (doc && !profilecodec::fitsWhenSaved(*doc, limit, error)) doc.reset();
  return doc;
}

XDocument UserProfile::readProfileFile(const std::string& fileName, bool backup) const {
  engine::DocumentStore* store = world().platform().documents;
  if (!store) return nullptr;
  std::string error;
  auto text = backup ? store->readBackup(fileName, &error) : store->read(fileName, &error);
  if (!text) {
    logError("profile: " + error);
    return nullptr;
  }
  XDocument doc = DecodeProfileText(*text, &error);
  if (!doc) logError("profile: " + fileName + (backup ? " (backup)" : "") + " is not a profile document: " + error);
  return doc;
}

XDocument UserProfile::ParseXML(const std::string& fileName, bool isEncrypted, bool isFromResource) {
  const engine::Platform* p = platform();
  if (!p) {
    logError("profile: no profile component to read " + fileName + " with");
    return nullptr;
  }
  std::string text, error;
  if (isFromResource) {
    auto t = p->resources ? p->resources->loadText(fileName) : std::nullopt;
    if (!t) {
      logError("profile: the resource " + fileName + " is missing");
      return nullptr;
    }
    text = std::move(*t);
  } else {
    auto t = p->documents ? p->documents->read(fileName, &error) : std::nullopt;
    if (!t) {
      logError("profile: " + (p->documents ? error : "no document store"));
      return nullptr;
    }
    text = std::move(*t);
    if (isEncrypted) text = DataEncryptor::Decrypt(text);
  }
  XDocument doc = acceptable(profiledoc::parse(text, &error), &error);
  if (!doc) logError("profile: " + fileName + " is not a profile document: " + error);
  return doc;
}

XDocument UserProfile::CreateXMl(const pugi::xml_document* /*xdoc*/, const std::string& xmlName,
                                 const std::string& resourcePath) {
  XDocument tmpl = ParseXML(resourcePath, false, true);
  if (!tmpl) return nullptr;
  SaveXML(*tmpl, xmlName, true);
  // Read back from the file (the read waits for the write), so the document in memory is the one
  // that was written.
  return ParseXML(xmlName, true, false);
}

void UserProfile::SaveXML(const pugi::xml_document& xDoc, const std::string& fileName, bool doEncrypt) {
  const engine::Platform* p = platform();
  if (!p || !p->documents) {
    logError("profile: " + fileName + " not saved: no document store");
    return;
  }
  std::string text = profiledoc::serialise(xDoc);
  if (doEncrypt) {
    // A text that cannot be encrypted is not written in the clear; the file keeps its last content.
    auto cipher = DataEncryptor::TryEncrypt(text);
    if (!cipher) {
      logError("profile: " + fileName + " not saved: it could not be encrypted");
      return;
    }
    text = std::move(*cipher);
  }
  p->documents->save(fileName, std::move(text));
}

// The document as it was at its last whole save, and the coin value stored since, which only the
// coin changes touch (every other change of the document saves it whole). The writer brings the copy
// up to date and serialises it under the lock; a coin change waits at most for that.
struct UserProfile::SavedCopy {
  std::mutex mutex;
  pugi::xml_document doc;
  std::optional<int> coins;
  engine::Log* log = nullptr;
};

void UserProfile::saveDocument(std::optional<int> coins) {
  const engine::Platform* p = platform();
  engine::DocumentStore* store = p ? p->documents : nullptr;
  if (!store) {
    logError(std::string("profile: ") + userDataXMLName + " not saved: no document store");
    return;
  }
  const bool whole = !savedCopy_ || !coins;
  if (!savedCopy_) savedCopy_ = std::make_shared<SavedCopy>();
  {
    std::lock_guard lock(savedCopy_->mutex);
    savedCopy_->log = log_;
    if (whole) savedCopy_->doc.reset(*xdoc_userData);
    savedCopy_->coins = whole ? std::nullopt : coins;
  }
  store->saveWith(userDataXMLName, [copy = savedCopy_]() -> std::optional<std::string> {
    std::string text;
    engine::Log* log = nullptr;
    {
      std::lock_guard lock(copy->mutex);
      if (copy->coins) {
        setIntAttribute(copy->doc.document_element().child("CoinValue"), "value", *copy->coins);
        copy->coins.reset();
      }
      text = profiledoc::serialise(copy->doc);
      log = copy->log;
    }
    // A text that cannot be encrypted is not written in the clear; the file keeps its last content.
    auto cipher = DataEncryptor::TryEncrypt(text);
    DataEncryptor::ReleaseThreadState();  // this runs on the store's writer
    if (!cipher && log) log->error(std::string("profile: ") + userDataXMLName + " not saved: it could not be encrypted");
    return cipher;
  });
}

// ---- owned items ------------------------------------------------------------------------------

std::string UserProfile::ownedList(const char* element, const char* attribute) const {
  if (!xdoc_userData) return {};
  return xdoc_userData->document_element().child(element).attribute(attribute).value();
}

std::string UserProfile::GetOwenedDressIDs() const { return ownedList("PlayerDressID", "OwenedDresses"); }
std::string UserProfile::GetOwenedAnimationIDs() const { return ownedList("DanceAnimationID", "OwenedAnimations"); }
std::string UserProfile::GetOwenedCharacterIDs() const { return ownedList("PlayerCharacterID", "OwenedCharacters"); }
std::string UserProfile::GetOwenedNetIDs() const { return ownedList("PlayerNetID", "OwenedNets"); }

bool UserProfile::CheckForAllDressPurchased() const {
  if (!xdoc_userData) return false;
  const std::int64_t index = std::int64_t{CharacterID} - 1;
  if (index < 0 || index >= static_cast<std::int64_t>(CharacterTexturesList.size())) return false;
  const auto& textures = CharacterTexturesList[static_cast<std::size_t>(index)].TextureList;
  return static_cast<std::size_t>(profiledoc::pieceCount(GetOwenedDressIDs())) == textures.size();
}

bool UserProfile::CheckForAllAnimationPurchased() const {
  return xdoc_userData && profiledoc::pieceCount(GetOwenedAnimationIDs()) == 11;
}

bool UserProfile::CheckForAllCharacterPurchased() const {
  return xdoc_userData && profiledoc::pieceCount(GetOwenedCharacterIDs()) == 4;
}

void UserProfile::selectAndOwn(const char* element, const char* attribute, int& field, int id) {
  if (!xdoc_userData) return;
  pugi::xml_node el = xdoc_userData->document_element().child(element);
  if (!el) {
    logError(std::string("profile: the document has no ") + element + "; the selection is not stored");
    return;
  }
  pugi::xml_attribute owned = attributeOf(el, attribute);
  if (!profiledoc::listHas(owned.value(), id)) owned.set_value(profiledoc::appendId(owned.value(), id).c_str());
  setIntAttribute(el, "value", id);
  field = id;
  saveDocument();
}

void UserProfile::UpdateDressID(int id) {
  if (!xdoc_userData) return;
  selectAndOwn("PlayerDressID", "OwenedDresses", DressID, id);
  // The level flow puts the dress on the player figure.
  if (GamePlay* level = GamePlay::Instance.get()) level->SetTextureToCatcherFromStore(true);
}

void UserProfile::UpdateAnimationID(int id) { selectAndOwn("DanceAnimationID", "OwenedAnimations", AnimationID, id); }
void UserProfile::UpdateCharacterID(int id) { selectAndOwn("PlayerCharacterID", "OwenedCharacters", CharacterID, id); }
void UserProfile::UpdateNetID(int id) { selectAndOwn("PlayerNetID", "OwenedNets", NetID, id); }

int UserProfile::GetCharacterValue() const {
  if (!xdoc_userData) return 1;
  return profiledoc::intAttribute(xdoc_userData->document_element().child("CharacterValue"), "value").value_or(1);
}

int UserProfile::GetCharacterMultiplierValue() const {
  if (!xdoc_userData) return 1;
  return profiledoc::intAttribute(xdoc_userData->document_element().child("CharacterValue"), "subValue").value_or(1);
}

void UserProfile::UpdateCharacterID() {
  if (!xdoc_userData) return;
  pugi::xml_node el = xdoc_userData->document_element().child("CharacterValue");
  auto value = profiledoc::intAttribute(el, "value");
  auto sub = profiledoc::intAttribute(el, "subValue");
  if (!value || !sub) {
    logError("profile: CharacterValue lacks a numeric value or subValue; the pair is not advanced");
    return;
  }
  int nextSub = profiledoc::clampToInt(std::int64_t{*sub} + 1);
  int nextValue = *value;
  if (nextSub > 3) {
    nextSub = 1;
    nextValue = (*value >= 4 || *value < 1) ? 1 : *value + 1;
  }
  setIntAttribute(el, "value", nextValue);
  setIntAttribute(el, "subValue", nextSub);
  saveDocument();
}

}  // namespace zoo
