/*
 * Expands a caller's macro once per field, so one list can produce both the members of ZooState
 * and the calls that visit them. ZOO_STATE_FIELDS hands X down to the group lists, and some of
 * those hand it on to helpers that paste numbered names together. The caller defines X with three
 * parameters before expanding and undefines it afterwards; X brings its own punctuation, since the
 * entries have no separators. Because the groups land in one flat struct, a name must be unique
 * across all of them, and its position sets both member order and visiting order.
 */
#pragma once
// Every field of the zoo controller, by role: X(type, name, construction value). The list declares
// the zoo state (zoo_state.hpp) and feeds the controller's reflection, so each name is written once;
// the scene generator (tools/scenegen/fields.py) reads it too.
//
// Per-species fields come in parallel sets, one per line (lion, monster, unicorn, dinosaur); the
// species-line table (husbandry/line_table.hpp) names them per line so that each action is written once.

// clang-format off
#define ZOO_STATE_FIELDS_CAMERA(X) \
  X(engine::Ref<engine::Camera>, Maincamera, ) \
  X(Quat, mainCamRot, ) \
  X(bool, isZoomOut, false) \
  X(bool, isZoomIn, false) \
  X(bool, isTable, false)

// An empty third argument leaves empty braces, so anim becomes AnimatorRef anim{} while
// PlayerSpeed becomes float PlayerSpeed{10.0f}. Forward declarations are enough to declare these
// references; code that reaches through one needs the class's own header.
#define ZOO_STATE_FIELDS_KEEPER(X) \
  X(engine::Ref<engine::CharacterController>, characterController, ) \
  X(float, PlayerSpeed, 10.0f) \
  X(AnimatorRef, anim, ) \
  X(engine::Ref<PlayerJoystick>, playerJoyStick, ) \
  X(Obj, playerCanvas, )

// The 5 and 2.0f are only what a new state starts with: the visitor gets each field by reference
// and can overwrite it. CollectedItems is exempt by name in isRuntimeList, while SpawnPoint, Max
// and foodPopup are required of the scene.
#define ZOO_STATE_FIELDS_CRATES(X) \
  X(Obj, SpawnPoint, ) \
  X(Points, CollectedItems, ) \
  X(Obj, Max, ) \
  X(int, FoodCrateStack, 5) \
  X(int, foodcrate, 0) \
  X(float, CrateGenerationTime, 2.0f) \
  X(int, FoodCrateCoin, 0) \
  X(int, FoodTimeCoin, 0) \
  X(Obj, foodPopup, )

// Some names differ only in the case of one letter and have different types: Coffeecollection is
// an Obj but CoffeeCollection an int, and likewise IceCreamcollection and IceCreamCollection.
// CollectedMoney may be empty in the scene; the three collect-point lists are not exempt.
#define ZOO_STATE_FIELDS_MONEY(X) \
  X(Obj, MoneySpawnPoint, ) \
  X(Obj, MoneySpawnPoint2, ) \
  X(Obj, MoneySpawnPoint3, ) \
  X(Obj, MoneySpawnPoint4, ) \
  X(Obj, MoneySpawnPoint5, ) \
  X(Points, CollectedMoney, ) \
  X(Obj, MoneyPrefab, ) \
  X(Obj, NewPoint, ) \
  X(bool, isCashOut, false) \
  X(int, CashBalance, 0) \
  X(Obj, collection, ) \
  X(Obj, Coffeecollection, ) \
  X(Obj, IceCreamcollection, ) \
  X(Points, moneyCollectPoint, ) \
  X(Points, CoffeeMoneyCollectPoint, ) \
  X(Points, IceCreamMoneyCollectPoint, ) \
  X(int, moneycount, 0) \
  X(int, Coffeemoneycount, 0) \
  X(int, IceCreammoneycount, 0) \
  X(int, noOfMoney, 0) \
  X(int, noOfCoffeeMoney, 0) \
  X(int, noOfIceCreamMoney, 0) \
  X(int, MoneyCollection, 0) \
  X(int, CoffeeCollection, 0) \
  X(int, IceCreamCollection, 0) \
  X(int, totalCoins, 0) \
  X(int, CoffeeTotalCoins, 0) \
  X(int, IceCreamTotalCoins, 0) \
  X(Obj, moneyCollect, ) \
  X(Obj, CoffeeCollect, ) \
  X(Obj, IceCreamCollect, ) \
  X(Obj, MoneyShop, )

// G is pasted onto each name as a suffix. An empty G leaves the name bare, so the first set is
// botPath1 to botPath9, while _Gate2 gives botPath1_Gate2 to botPath9_Gate2. The pasting is
// finished before X sees the name, so the visitor receives the full text.
#define ZOO_STATE_FIELDS_ROUTES_OF(X, G) \
  X(Points, botPath1##G, ) X(Points, botPath2##G, ) X(Points, botPath3##G, ) \
  X(Points, botPath4##G, ) X(Points, botPath5##G, ) X(Points, botPath6##G, ) \
  X(Points, botPath7##G, ) X(Points, botPath8##G, ) X(Points, botPath9##G, )

// Seven route sets of nine lists make 63 Points fields, the unsuffixed set belonging with the
// unnumbered Gate. coins is the ticket price, not the wallet, which adding.cpp reads through
// UserProfile. The first animal of a line can take 0.5 off both TimerPeople and peopleSpawnTime;
// for a line without a ticket bonus both must be above 1.0, so 3.0 and 1.5 become 2.5 and 1.0, and
// the next such line cuts nothing.
#define ZOO_STATE_FIELDS_VISITORS(X) \
  X(Obj, Gate, ) \
  X(Obj, Gate2, ) \
  X(Obj, Gate3, ) \
  X(Obj, Gate4, ) \
  X(Obj, Gate5, ) \
  X(Obj, Gate6, ) \
  X(Obj, Gate7, ) \
  X(Points, npc, ) \
  X(Obj, npcSpawn, ) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, ) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate2) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate3) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate4) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate5) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate6) \
  ZOO_STATE_FIELDS_ROUTES_OF(X, _Gate7) \
  X(int, PeopleCount, 0) \
  X(int, MaxPeople, 0) \
  X(bool, maxPeople, false) \
  X(float, TimerPeople, 0.0f) \
  X(float, peopleSpawnTime, 0.0f) \
  X(int, GateCount, 0) \
  X(int, coins, 0)

// P is the name's prefix and the number is pasted behind it: coffeePath yields coffeePath1 to
// coffeePath12. A thirteenth path added here would appear for each prefix the macro is used with.
#define ZOO_STATE_FIELDS_SHOP_PATHS(X, P) \
  X(Points, P##1, ) X(Points, P##2, ) X(Points, P##3, ) X(Points, P##4, ) \
  X(Points, P##5, ) X(Points, P##6, ) X(Points, P##7, ) X(Points, P##8, ) \
  X(Points, P##9, ) X(Points, P##10, ) X(Points, P##11, ) X(Points, P##12, )

// The two shops have matching sets, but the spelling is not uniform: IceCreamShop stands beside
// IcecreamUpgradeCoin and IcecreamTable. Case also separates coffeeTable, a number, from the scene
// objects CoffeeTable1 and CoffeeTable2.
#define ZOO_STATE_FIELDS_SHOPS(X) \
  X(Obj, coffeeShop, ) \
  X(Obj, IceCreamShop, ) \
  X(Points, NPC_Coffee, ) \
  X(Points, NPC_Coffee2, ) \
  X(Points, NPC_Coffee3, ) \
  X(Points, NPC_IceCream, ) \
  X(Points, NPC_IceCream2, ) \
  X(Points, NPC_IceCream3, ) \
  ZOO_STATE_FIELDS_SHOP_PATHS(X, coffeePath) \
  ZOO_STATE_FIELDS_SHOP_PATHS(X, IceCreamPath) \
  X(int, coffeeUpgradeCoin, 0) \
  X(int, coffeeTable, 0) \
  X(int, IcecreamUpgradeCoin, 0) \
  X(int, IcecreamTable, 0) \
  X(Obj, CoffeeTable1, ) \
  X(Obj, CoffeeTable2, ) \
  X(Obj, CoffeeTableChild1, ) \
  X(Obj, CoffeeTableChild2, ) \
  X(Obj, IceCreamTable1, ) \
  X(Obj, IceCreamTable2, ) \
  X(Obj, CoffeeUpgradePopup, ) \
  X(Obj, IceCreamUpgradePopup, ) \
  X(int, coffeePeopleCount, 0) \
  X(int, iceCreamPeopleCount, 0)

// These plain names carry no prefix, so a new field called timer or isDone in another group would
// clash with them when the struct is compiled. GateMeterial and MainMeterial refer to material
// assets, unlike the scene objects below them.
#define ZOO_STATE_FIELDS_SHARED(X) \
  X(float, timer, 0.0f) \
  X(bool, isCount, false) \
  X(int, coinValue, 0) \
  X(int, coinAddCount, 0) \
  X(Obj, FusionArea, ) \
  X(bool, isMerge, false) \
  X(bool, isDone, false) \
  X(bool, triggerOff, false) \
  X(MaterialRef, GateMeterial, ) \
  X(MaterialRef, MainMeterial, ) \
  X(Obj, Walls, ) \
  X(Obj, Title, ) \
  X(Obj, Exit, )

// The twelve fields from GateTutorial to CoffeeShopTutorial are also named in tutorial::kArrows,
// whose own order decides the sequence of arrows; they must stay of type Obj to fit that array.
// While isTutorialDone is false, adding.cpp shows the add-animal hand for a line marked as the
// tutorial's.
#define ZOO_STATE_FIELDS_TUTORIAL(X) \
  X(bool, isTutorialDone, false) \
  X(bool, FirstTutorialUnlock, false) \
  X(bool, ThirdTutorialUnlock, false) \
  X(bool, FourthTutorialUnlock, false) \
  X(bool, FifthTutorialUnlock, false) \
  X(bool, SixthTutorialUnlock, false) \
  X(bool, SeventhTutorialUnlock, false) \
  X(bool, isMap, false) \
  X(int, FoodTutorialCount, 0) \
  X(int, count, 0) \
  X(int, countAdd, 0) \
  X(Obj, GateTutorial, ) \
  X(Obj, LandShopTutorial, ) \
  X(Obj, LandTutorial, ) \
  X(Obj, AnimalShopTutorial, ) \
  X(Obj, AnimalTutorial, ) \
  X(Obj, MoneyShopTutorial, ) \
  X(Obj, FoodShopTutorial, ) \
  X(Obj, CollectCtrateTutorial, ) \
  X(Obj, ThrowCtrateTutorial, ) \
  X(Obj, MergeShopTutorial, ) \
  X(Obj, MergeTutorial, ) \
  X(Obj, CoffeeShopTutorial, ) \
  X(Obj, landShopUnlock, ) \
  X(Obj, AnimalShopUnlock, ) \
  X(Obj, MergeShopUnlock, ) \
  X(Obj, CollectMoneyUnlock, ) \
  X(Obj, FoodShopUnlock, ) \
  X(Obj, CoffeeShopUnlock, ) \
  X(Obj, LandCurve, ) \
  X(Obj, AnimalCurve, ) \
  X(Obj, MergeCurve, ) \
  X(Obj, FoodShop, )

// All of these are single scene objects outside isRuntimeList, so each one must be present in the
// scene. The gate numbers start at 2, in step with Gate2 to Gate7 among the visitor fields.
#define ZOO_STATE_FIELDS_REVEAL(X) \
  X(Obj, Gate2Unlock, ) \
  X(Obj, Gate3Unlock, ) \
  X(Obj, Gate4Unlock, ) \
  X(Obj, Gate5Unlock, ) \
  X(Obj, Gate6Unlock, ) \
  X(Obj, Gate7Unlock, ) \
  X(Obj, MonsterUnlock, ) \
  X(Obj, UnicornUnlock, ) \
  X(Obj, DinosaurUnlock, ) \
  X(Obj, FoodCapacityUnlock, ) \
  X(Obj, FoodThrowUnlock, ) \
  X(Obj, ArrowBoard1, ) \
  X(Obj, ArrowBoard2, ) \
  X(Obj, ArrowBoard3, ) \
  X(Obj, ArrowBoard4, ) \
  X(Obj, ArrowBoard5, ) \
  X(Obj, ArrowBoard6, ) \
  X(Obj, CircusUnlock, )

// Per tier: the live count and the template of one animal of that kind.
#define ZOO_STATE_FIELDS_TIERS(X) \
  X(int, animal, 0)          X(Obj, cat, ) \
  X(int, Lioness, 0)         X(Obj, lioness, ) \
  X(int, Lion, 0)            X(Obj, lion, ) \
  X(int, Monsteranimal, 0)   X(Obj, Popy, ) \
  X(int, bat, 0)             X(Obj, Bat, ) \
  X(int, Orc, 0)             X(Obj, orc, ) \
  X(int, Unicornanimal, 0)   X(Obj, Donkey, ) \
  X(int, horce, 0)           X(Obj, Horce, ) \
  X(int, unicorn, 0)         X(Obj, Unicorn, ) \
  X(int, Dinosouranimal, 0)  X(Obj, Little_TRex, ) \
  X(int, t_rex, 0)           X(Obj, TRex, ) \
  X(int, stegosaurus, 0)     X(Obj, Stegosaurus, )

// One line's parallel fields; the spellings differ per line, so each line is written out.
#define ZOO_STATE_FIELDS_LION(X) \
  X(Obj, LionPlace, ) X(Obj, lionA, ) X(Obj, lionB, ) X(Obj, lionC, ) X(Obj, BG, ) \
  X(Obj, LionCave, ) X(Obj, LionSpwan, ) X(Obj, LionBox, ) \
  X(Points, LionCrateB, ) X(Points, LionCrateC, ) X(Points, LionPath, ) X(Points, LionPath_New, ) \
  X(Points, Animals, ) \
  X(Obj, lionLandShop, ) X(Obj, lionAddShop, ) X(Obj, lionMergeShop, ) \
  X(int, LionBread, 0) X(int, lane, 0) X(int, ActiveLand, 0) X(int, animalAddCoin, 0) \
  X(int, Cat_Animal, 0) X(int, Lion_Merge, 0) \
  X(bool, isLion, false) X(bool, isLionMerge, false) X(bool, isLionFood, false) \
  X(int, CallOnceLion, 0) X(bool, coinReduceLion, false) X(bool, isAnimalHungry, false) \
  X(int, lionFoodStartCount, 0)

// Code such as adding.cpp reaches a line's fields through pointers to members held in its table
// row, so a field with the same role must have the same type in every line. The zeros are starting
// values: RestoreCounts later loads the line's counts and price from the prefs. monsterUnloack has
// no lion counterpart.
#define ZOO_STATE_FIELDS_MONSTER(X) \
  X(Obj, MonsterPlace, ) X(Obj, MonsterA, ) X(Obj, MonsterB, ) X(Obj, MonsterC, ) X(Obj, MonsterBG, ) \
  X(Obj, MonsterCave, ) X(Obj, MonsterSpwan, ) X(Obj, MonsterBox, ) \
  X(Points, MonsterCrateB, ) X(Points, MonsterCrateC, ) X(Points, MonsterPath, ) X(Points, MonsterPath_New, ) \
  X(Points, MonsterAnimals, ) \
  X(Obj, MonsterLandShop, ) X(Obj, MonsterAddShop, ) X(Obj, MonsterMergeShop, ) \
  X(int, MonsterBread, 0) X(int, Monsterlane, 0) X(int, MonsterActiveLand, 0) X(int, MonsterAddCoin, 0) \
  X(int, Popy_Monster, 0) X(int, Orc_Merge, 0) \
  X(bool, isMonster, false) X(bool, isMonsterMerge, false) X(bool, isMonsterFood, false) \
  X(int, CallOnceMonster, 0) X(bool, coinReduceMonster, false) X(bool, isMonsterHungry, false) \
  X(int, MonsterFoodStartCount, 0) X(int, monsterUnloack, 0)

// UnicornCCollider exists for this line alone. Of the Points fields only UnicornAnimals may be
// empty in the scene; the crate and path lists are required.
#define ZOO_STATE_FIELDS_UNICORN(X) \
  X(Obj, UnicornPlace, ) X(Obj, UnicornA, ) X(Obj, UnicornB, ) X(Obj, UnicornC, ) X(Obj, UnicornBG, ) \
  X(Obj, UnicornCCollider, ) \
  X(Obj, UnicornCave, ) X(Obj, UnicornSpwan, ) X(Obj, UnicornBox, ) \
  X(Points, UnicornCrateB, ) X(Points, UnicornCrateC, ) X(Points, UnicornPath, ) X(Points, UnicornPath_New, ) \
  X(Points, UnicornAnimals, ) \
  X(Obj, UnicornLandShop, ) X(Obj, UnicornAddShop, ) X(Obj, UnicornMergeShop, ) \
  X(int, UnicornBread, 0) X(int, Unicornlane, 0) X(int, UnicornActiveLand, 0) X(int, UnicornAddCoin, 0) \
  X(int, Donkey_Unicorn, 0) X(int, Unicorn_Merge, 0) \
  X(bool, isUnicorn, false) X(bool, isUnicornMerge, false) X(bool, isUnicornFood, false) \
  X(int, CallOnceUnicorn, 0) X(bool, coinReduceUnicorn, false) X(bool, isUnicornHungry, false) \
  X(int, UnicornFoodStartCount, 0) X(int, unicornUnloack, 0)

// Two spellings are mixed here: most names say Dinosour, but Dinosaur_Merge, isDinosaurHungry and
// DinosaurFoodStartCount do not. The visitor gets the text exactly as written, so correcting a
// spelling changes the name under which the field is looked up.
#define ZOO_STATE_FIELDS_DINOSAUR(X) \
  X(Obj, DinosourPlace, ) X(Obj, DinosourA, ) X(Obj, DinosourB, ) X(Obj, DinosourC, ) X(Obj, DinosourBG, ) \
  X(Obj, DinosourCave, ) X(Obj, DinosourSpwan, ) X(Obj, DinosourBox, ) \
  X(Points, DinosourCrateB, ) X(Points, DinosourCrateC, ) X(Points, DinosourPath, ) X(Points, DinosourPath_New, ) \
  X(Points, DinosourAnimals, ) \
  X(Obj, DinosourLandShop, ) X(Obj, DinosourAddShop, ) X(Obj, DinosourMergeShop, ) \
  X(int, DinosourBread, 0) X(int, Dinosourlane, 0) X(int, DinosourActiveLand, 0) X(int, DinosourAddCoin, 0) \
  X(int, Little_TRex_Dinosaur, 0) X(int, Dinosaur_Merge, 0) \
  X(bool, isDinosour, false) X(bool, isDinosourMerge, false) X(bool, isDinosourFood, false) \
  X(int, CallOnceDinosour, 0) X(bool, coinReduceDinosour, false) X(bool, isDinosaurHungry, false) \
  X(int, DinosaurFoodStartCount, 0) X(int, dinosourUnloack, 0)

// A new group takes effect only once it is added here; otherwise its fields are neither declared
// nor visited. Keep line comments out of these lists: a trailing backslash joins the lines before
// comments are removed, so one would swallow the entries after it.
#define ZOO_STATE_FIELDS(X) \
  ZOO_STATE_FIELDS_CAMERA(X) \
  ZOO_STATE_FIELDS_KEEPER(X) \
  ZOO_STATE_FIELDS_CRATES(X) \
  ZOO_STATE_FIELDS_MONEY(X) \
  ZOO_STATE_FIELDS_VISITORS(X) \
  ZOO_STATE_FIELDS_SHOPS(X) \
  ZOO_STATE_FIELDS_SHARED(X) \
  ZOO_STATE_FIELDS_TUTORIAL(X) \
  ZOO_STATE_FIELDS_REVEAL(X) \
  ZOO_STATE_FIELDS_TIERS(X) \
  ZOO_STATE_FIELDS_LION(X) \
  ZOO_STATE_FIELDS_MONSTER(X) \
  ZOO_STATE_FIELDS_UNICORN(X) \
  ZOO_STATE_FIELDS_DINOSAUR(X)
// clang-format on
