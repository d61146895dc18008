/*
 * Fills a component registry with the zoo's component types and hands over the functions that
 * reset their static fields. Types go to the registry the caller passes; resets go to
 * engine::addStaticReset, which takes no registry, so they are not tied to the one being filled.
 * No component is created here: the calls pass on types and function pointers only.
 */
#include "zoo/register.hpp"

#include "engine/core/world.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/core/input_wrapper.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/core/test_mover.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/husbandry/gift_box.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo/husbandry/shop_items.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/screens/feedback.hpp"
#include "zoo/screens/game_play.hpp"
#include "zoo/screens/menus.hpp"
#include "zoo/screens/store_screen.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/services/game_manager.hpp"
#include "zoo/services/local_notification_controller.hpp"
#include "zoo/services/vibration_controller.hpp"
#include "zoo/visitors/animal_walkers.hpp"
#include "zoo/visitors/bot_player.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money_flights.hpp"
#include "zoo/visitors/shop_visitor.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoo {

// A new component type needs an add line here, and a resetStatics line as well when it keeps
// static state that must be reset. Dustbin, for one, has just the first.
void registerComponents(engine::ComponentRegistry& r) {
  // Zoo core.
  r.add<PlayerController>();
  r.add<ScreenContainer>();
  r.add<PlayerJoystick>();
  r.add<Test>();
  r.add<InputWrapper::MouseToTouch>();
  r.add<CameraFollow>();
  r.add<MaxFollow>();
  r.add<FollowPlayer>();
  r.add<PinchInOut>();
  engine::addStaticReset(&PlayerController::resetStatics);
  engine::addStaticReset(&ScreenContainer::resetStatics);
  // InputController hands over a reset without being added as a component: static state can need a
  // reset even when its class is not in the registry.
  engine::addStaticReset(&InputWrapper::InputController::resetStatics);

  // Husbandry.
  r.add<SpawnCreate>();
  r.add<CrateBar>();
  r.add<AnimalFeed>();
  r.add<ShopComponent>();
  r.add<ItemComponent>();
  r.add<Dustbin>();
  engine::addStaticReset(&SpawnCreate::resetStatics);
  r.add<Fusion>();
  r.add<AnimalFusion>();
  // Of the two fusion types, only AnimalFusion hands over a reset.
  engine::addStaticReset(&AnimalFusion::resetStatics);
  r.add<Box>();
  r.add<Cat>();

  // Visitors and money.
  r.add<CollectMoney>();
  r.add<BotPlayer>();
  r.add<MoneySpend>();
  r.add<MoneyCollide>();
  r.add<MoneyCollect>();
  r.add<UnlockItems>();
  r.add<BotPlayer_Coffee>();
  r.add<BotPlayer_IceCream>();
  r.add<newAnim>();
  r.add<oldAnim>();

  // Player profile.
  r.add<UserProfile>();
  // The coin balance, the power list and the two events are static members, so they do not end
  // with a UserProfile object; this reset is their way back.
  engine::addStaticReset(&UserProfile::resetStatics);

  // Screens and feedback.
  r.add<StartScreen>();
  r.add<SettingScreen>();
  r.add<GamePlayScreen>();
  r.add<LevelCompleteScreen>();
  r.add<LevelFailedScreen>();
  r.add<StoreScreen>();
  r.add<CoinTextUpdater>();
  r.add<PowerCountUpdater>();
  r.add<CoinCollectAnimation>();
  r.add<SlerpTest>();
  r.add<TextFlyerEffect>();
  r.add<ImageFlyerEffect>();
  r.add<UserLevelTextUpdater>();
  r.add<GamePlay>();
  // awake() fills Instance only while it is empty, so after this reset the next
  // CoinCollectAnimation to awake takes the place.
  engine::addStaticReset(&CoinCollectAnimation::resetStatics);
  engine::addStaticReset(&GamePlay::resetStatics);

  // Device services.
  r.add<AnalyticsManager>();
  r.add<FrameRateManager>();
  engine::addStaticReset(&AnalyticsManager::resetStatics);
  r.add<GameManager>();
  r.add<LocalNotificationController>();
  engine::addStaticReset(&GameManager::resetStatics);
  engine::addStaticReset(&LocalNotificationController::resetStatics);
  r.add<AudioManager>();
  r.add<VibrationController>();
  engine::addStaticReset(&AudioManager::resetStatics);
  engine::addStaticReset(&VibrationController::resetStatics);
}

}  // namespace zoo
