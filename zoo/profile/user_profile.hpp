#pragma once
// The player profile: the one coin wallet of the game, the store's powers, and the profile document
// (the stored coin value, the selected and owned store items, the character value pair and the powers)
// saved encrypted as "UserData.xml" in the data folder.
//
// The wallet and the power list are static, so any component reads UserProfile::CoinBalance() and
// calls UserProfile::AddCoins() without a reference to the profile. Preference keys and the document
// are reached through Instance (the first profile created); without one the wallet lives in memory only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/profile/profile_document.hpp"
#include "zoo/profile/profile_event.hpp"

namespace engine {
struct Platform;
class Log;
}

namespace zoo {

// One store power.
struct PowerData {
  int _powerId = 0;
  int _powerCount = 0;
  std::string _powerDesc;
  int _powerValue = 0;

  PowerData() = default;
  PowerData(int powerId, int powerCount, std::string powerDesc, int powerValue)
      : _powerId(powerId), _powerCount(powerCount), _powerDesc(std::move(powerDesc)), _powerValue(powerValue) {}

  void fields(engine::FieldVisitor& v) {
    v("_powerId", _powerId);
    v("_powerCount", _powerCount);
    v("_powerDesc", _powerDesc);
    v("_powerValue", _powerValue);
  }
};

// The dress textures of one character: dress id d uses texture d - 1.
struct CharacterTextures {
  int CharacterID = 0;
  std::vector<std::string> TextureList;

  void fields(engine::FieldVisitor& v) {
    v("CharacterID", CharacterID);
    v("TextureList", TextureList);
  }
};

class UserProfile final : public engine::Component {
  ENGINE_COMPONENT(UserProfile)

  // ---- static part: the wallet, the powers and their events ---------------------------------
  static engine::Ref<UserProfile> Instance;
  static ProfileEvent<int, bool> OnCoinsUpdated;        // (currentBalance, isDeduct)
  static ProfileEvent<const std::string&> OnPowerCountUpdated;  // always "power"
  static constexpr const char* userDataXMLName = "UserData.xml";

  static constexpr const char* kTotalCoinsKey = "TotalCoins";
  static constexpr const char* kLifeTimeMoneyKey = "Collection_LifeTime_Money";
  static constexpr const char* kLifeTimeMoneyLastKey = "Collection_LifeTime_Money_Last";
  static constexpr const char* kPlayerNameKey = "PlayerName";
  // The stored coin value as of the preferences' last flush (see mirrorStoredCoins).
  static constexpr const char* kProfileCoinsKey = "ProfileCoinValue";
  // The lifetime-money milestones, in the order they are walked.
  static constexpr int kMoneyMilestones[] = {1000, 2500, 5000, 10000, 25000, 50000, 100000, 500000, 100000000};
  // The marker after the last milestone: no milestone is left, the walk never runs again.
  static constexpr int kNoMilestoneLeft = 2147483647;

  static int CoinBalance() { return _CoinBalance; }
  static const std::vector<PowerData>& PowerDetails() { return _PowerDetails; }

  static void AddCoins(int coinValue);
  static void DeductCoins(int coinValue);
  static void SetDirectCoins(int coinValue);
  static void ResetCoins();
  static void Send_MoneyEvent(int moneyValue);
  void FireCoinUpdateEvent(int coinValue);
  int GetCoinCount() const { return _CoinBalance; }

  int GetPowerCount(int PowerId) const;
  // The record itself (valid until the next record is appended), or null.
  PowerData* GetPowerDetails(int PowerId) const;
  int GetPowerCoinValue(int powerId) const;
  bool GetPowerUnlockStatus(int PowerId) const;
  void SetPowerCount(int PowerId, int PowerCount);
  void OnPowerCountUpdate();

  // ---- the profile document ---------------------------------------------------------------------
  XDocument xdoc_userData;          // none until the load succeeds
  pugi::xml_document xdoc_LevelData;  // a second document slot; nothing fills or reads it
  std::vector<CharacterTextures> CharacterTexturesList;  // position k belongs to character id k + 1
  std::vector<std::string> ListOfRandomNames;
  std::string PlayerName;
  int NetID = 0;
  int DressID = 0;
  int AnimationID = 0;
  int CharacterID = 0;
  bool IsGameStart = false;
  bool IsTutorialOn = false;

  UserProfile() = default;
  ~UserProfile() override;

  void fields(engine::FieldVisitor& v) override;
  // The callable table holds the coin operations and the select-and-own operations with an id (the
  // character value pair's UpdateCharacterID() without an argument has no entry: the name is taken).
  static void methods(engine::MethodTable::Builder<UserProfile>& m);
  static void resetStatics();

  void awake() override;

  bool FileExists(const std::string& path) const;
  static XDocument ParseXML(const std::string& fileName, bool isEncrypted, bool isFromResource);
  XDocument CreateXMl(const pugi::xml_document* xdoc, const std::string& xmlName, const std::string& resourcePath);
  static void SaveXML(const pugi::xml_document& xDoc, const std::string& fileName, bool doEncrypt);

  std::string GetOwenedDressIDs() const;
  std::string GetOwenedAnimationIDs() const;
  std::string GetOwenedCharacterIDs() const;
  std::string GetOwenedNetIDs() const;
  bool CheckForAllDressPurchased() const;
  bool CheckForAllAnimationPurchased() const;
  bool CheckForAllCharacterPurchased() const;
  void UpdateDressID(int id);
  void UpdateAnimationID(int id);
  void UpdateCharacterID(int id);
  void UpdateNetID(int id);
  int GetCharacterValue() const;
  int GetCharacterMultiplierValue() const;
  // Advances the character value pair (1, 1) -> (1, 2) -> (1, 3) -> (2, 1) ... (4, 3) -> (1, 1).
  void UpdateCharacterID();

  // Reads a profile document from its text as the game does: decrypted, or taken as plain XML when it
  // does not decrypt. None (with the reason in `*error`) when neither gives a document.
  static XDocument DecodeProfileText(const std::string& text, std::string* error = nullptr);

 private:
  static int _CoinBalance;
  static std::vector<PowerData> _PowerDetails;

  enum class CoinOp { Add, Deduct, Set, Reset };
  static void changeCoins(CoinOp op, int coinValue);
  static void storeCoins(CoinOp op, int coinValue);
  static void raiseCoinsUpdated(int balance, bool isDeduct);
  static void raisePowerCountUpdated();
  static void reportHandlerFailure(const char* event, std::exception_ptr e);
  static const engine::Platform* platform();
  static XDocument acceptable(XDocument doc, std::string* error);

  // The copy of the document the document store's writer serialises and encrypts (see saveDocument).
  struct SavedCopy;
  // Queues the save of the profile document: the frame pays a copy of the document (or, for a coin
  // change, only the new coin value); the serialisation and the cipher run on the store's writer,
  // once per write however many saves came meanwhile.
  void saveDocument(std::optional<int> coins = std::nullopt);

  void loadDocument();
  void mirrorStoredCoins(int stored);
  static bool coinsReadable(const pugi::xml_document& doc);
  std::string ownedList(const char* element, const char* attribute) const;
  void selectAndOwn(const char* element, const char* attribute, int& field, int id);
  XDocument readProfileFile(const std::string& fileName, bool backup) const;

  engine::Log* log_ = nullptr;  // the world's log, handed to the cipher
  bool loadedFromFile_ = false;  // the document came from the file or its backup, not the template
  std::shared_ptr<SavedCopy> savedCopy_;  // shared with the queued save
};

}  // namespace zoo
