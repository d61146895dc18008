/*
 * Holds the HUD's references as one macro list, so that their declaration and their visit by the
 * engine cannot drift apart. ZOO_HUD_FIELDS passes the caller's X down through the groups, and X
 * is applied to each type and name pair. The registry class expands it once to declare members and
 * once to visit them; a new reference is therefore added here alone.
 */
#pragma once
// Every reference of the HUD registry, by role: X(type, name). All are set in the scene.

// clang-format off
#define ZOO_HUD_FIELDS_MENU(X) \
  X(Obj, StartScreen) X(Obj, StoreScreen) X(Obj, SettingScreen) X(Obj, LevelCompleteScreen) \
  X(Obj, LevelFailedScreen) X(Obj, LoadingScreen) X(Obj, GamePlayScreen) \
  X(Obj, Transperent)

#define ZOO_HUD_FIELDS_FOOD(X) \
  X(Obj, FoodAnimal) \
  X(TextRef, foodCrateCapacity) X(TextRef, foodGeneration) \
  X(TextRef, foodCrateCapacityCoin) X(TextRef, foodCrateCapacityGray) \
  X(TextRef, foodGenerationCoin) X(TextRef, foodGenerationGray) \
  X(Obj, foodStack_Gray) X(Obj, foodTime_Gray)

#define ZOO_HUD_FIELDS_SHOPS(X) \
  X(Obj, CoffeeShopUpgrade) X(Obj, IceCreamShopUpgrade) \
  X(Obj, coffeeUpgrade) X(Obj, coffeeUpgradeGray) X(Obj, coffeeUpgradeMax) \
  X(Obj, IceCreamUpgrade) X(Obj, IceCreamUpgradeGray) X(Obj, IceCreamUpgradeMax) \
  X(TextRef, coffeecoin) X(TextRef, coffeecoinGray) X(TextRef, IceCreamcoin) X(TextRef, IceCreamcoinGray)

// CoinObj, PeopleObj and TicketObj are the icons of the HUD pulses; one without an Animator does
// not animate.
#define ZOO_HUD_FIELDS_COUNTERS(X) \
  X(TextRef, Ticket) X(TextRef, People) X(Obj, maxPeople) X(Obj, peoplecapacityFull) X(Obj, ticketDecrease) \
  X(Obj, CoinObj) X(Obj, PeopleObj) X(Obj, TicketObj) \
  X(ParticlesRef, Confiti) X(ParticlesRef, MoneyConfiti) \
  X(Obj, MaxUpgrade) X(Obj, CloseFusion) X(Obj, UpgradLandText) X(Obj, AddAnimalText)

// The numbered images are stages of one panel: when the land shop opens, the tutorial hides
// SecondTutorialImage1 and shows SecondTutorialImage2.
#define ZOO_HUD_FIELDS_TUTORIAL(X) \
  X(Obj, FirstTutorial) X(Obj, SecondTutorial) X(Obj, SecondTutorialImage1) X(Obj, SecondTutorialImage2) \
  X(Obj, ThirdTutorial) X(Obj, ThirdTutorialImage1) X(Obj, ThirdTutorialImage2) X(Obj, ThirdTutorialImage3) \
  X(Obj, FourthTutorial) X(Obj, FifthTutorial) X(Obj, FifthTutorialImage1) X(Obj, FifthTutorialImage2) \
  X(Obj, SixthTutorial) X(Obj, SevenTutorial) X(Obj, SevenTutorialImage1) X(Obj, SevenTutorialImage2) \
  X(Obj, EightTutorial) X(Obj, LandHand) X(Obj, AddAnimalHand) X(Obj, MergeHand) \
  X(Obj, LandClose) X(Obj, AddAnimalClose) X(Obj, MergeClose) X(Obj, Tutorials) X(Obj, Map)

// P is pasted in front of each suffix, while the two price texts take full names. Their grey twins
// differ in form: for the lion, LandText gives lionUpgrade and lionUpgradeGray, but AddText gives
// Lion_Animal_Add_Coin and Lion_Animal_Add_Coin_Gray.
#define ZOO_HUD_FIELDS_LINE(X, P, LandText, AddText) \
  X(Obj, P##_Upgrade) X(Obj, P##_Upgrade_Gray) X(Obj, P##_Upgrade_GrayMax) \
  X(Obj, P##_Upgrade_GrayRound) X(Obj, P##_Upgrade_GrayRound2) \
  X(TextRef, LandText) X(TextRef, LandText##Gray) \
  X(Obj, P##_Animal) X(Obj, P##_Animal_Gray) X(Obj, P##_Animal_RoundGray) X(Obj, P##_Animal_GrayMax) \
  X(TextRef, AddText) X(TextRef, AddText##_Gray) \
  X(Obj, P##_Marge) X(Obj, P##_Marge_Gray) X(Obj, P##_Marge_Round) X(Obj, P##_Marge_Round2) \
  X(Obj, P##_Marge_GrayRound) X(Obj, P##_Marge_GrayRound2)

// Lion_Upgrade_Button and Lion_Animal_Add exist for the lion alone, because the tutorial hides
// them after the first purchases and shows them again at its end. MonsterUnlock and UnicornUnlock
// are separate from the zoo state's pads of the same names.
#define ZOO_HUD_FIELDS_SPECIES(X) \
  ZOO_HUD_FIELDS_LINE(X, Lion, lionUpgrade, Lion_Animal_Add_Coin) \
  X(Obj, Lion_Upgrade_Button) X(Obj, Lion_Animal_Add) \
  X(Obj, lionFeed) X(Obj, Cat) X(Obj, Tiger) X(Obj, Lion) X(Obj, AnimalHungry) \
  ZOO_HUD_FIELDS_LINE(X, Monster, MonsterUpgrade, Monster_Add_Coin) \
  X(Obj, MonsterFeed) X(Obj, Popy) X(Obj, Bat) X(Obj, Orc) X(Obj, MonsterHungry) X(Obj, MonsterUnlock) \
  ZOO_HUD_FIELDS_LINE(X, Unicorn, UnicornUpgrade, Unicorn_Add_Coin) \
  X(Obj, UnicornFeed) X(Obj, Donkey) X(Obj, Horse) X(Obj, Unicorn) X(Obj, UnicornHungry) X(Obj, UnicornUnlock) \
  ZOO_HUD_FIELDS_LINE(X, Dinosour, DinosourUpgrade, Dinosour_Add_Coin) \
  X(Obj, DinosourFeed) X(Obj, Little) X(Obj, TRex) X(Obj, MaxDragon) X(Obj, DinosaurHungry) X(Obj, DinosourUnlock)

// A group left out of this list is neither declared nor visited.
#define ZOO_HUD_FIELDS(X) \
  ZOO_HUD_FIELDS_MENU(X) \
  ZOO_HUD_FIELDS_FOOD(X) \
  ZOO_HUD_FIELDS_SHOPS(X) \
  ZOO_HUD_FIELDS_COUNTERS(X) \
  ZOO_HUD_FIELDS_TUTORIAL(X) \
  ZOO_HUD_FIELDS_SPECIES(X)
// clang-format on
