// Merging animals: the merge popup and the opening of the merge board, written once over a line-table
// row. What happens on the board (gathering, dragging, merging, closing) is merge_board.cpp.
#include "zoo/husbandry/merging.hpp"

#include "engine/core/object.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/services/audio_manager.hpp"

namespace zoo::merging {

namespace {

void show(const Obj& o, bool on) { o->setActive(on); }

// Too few animals to merge: at most one in all, and at most one of each of the two lower tiers.
bool tooFew(const PlayerController& pc, const SpeciesLine& line) {
  return pc.*line.total <= 1 && pc.*line.tiers[0].count <= 1 && pc.*line.tiers[1].count <= 1;
}

void mergeGray(PlayerController& pc, const SpeciesLine&) { show(pc.hud().AddAnimalText, true); }

}  // namespace

// Each step switches only the overlays it names, when its condition holds; the others keep their state.
void PreparePopup(PlayerController& pc, const SpeciesLine& line) {
  ScreenContainer& hud = pc.hud();
  const int t1 = pc.*line.tiers[0].count;
  const int t2 = pc.*line.tiers[1].count;
  const int all = pc.*line.total;
  const Obj& gray = hud.*line.mergeGray;
  const Obj& round = hud.*line.mergeRound;
  const Obj& round2 = hud.*line.mergeRound2;
  const Obj& grayRound = hud.*line.mergeGrayRound;
  const Obj& grayRound2 = hud.*line.mergeGrayRound2;
  auto secondTierMerge = [&] {
    show(gray, false);
    show(grayRound2, false);
    show(grayRound, false);
    show(round2, true);
    show(round, false);
  };
  if (t2 >= 2 && t1 >= 2) {
    show(round, true);
    show(gray, false);
    show(grayRound2, false);
    show(grayRound, false);
    show(round2, false);
  }
  if (all >= 2 && t2 >= 2) secondTierMerge();
  // Nothing can merge without two of one lower tier: the gray overlay covers the merge button, and no
  // merge is highlighted. (Counting all the line's animals let one cat and one lioness light a merge and
  // leave the button free, and the board then opened on two animals that cannot merge.)
  if (t1 < 2 && t2 < 2) {
    show(gray, true);
    show(grayRound, true);
    show(round, false);
    show(round2, false);
  }
  if (all >= 2 && t1 >= 2 && t2 >= 2) secondTierMerge();
  if (all >= 2 && t1 >= 2 && t2 < 2) {
    show(round2, false);
    show(round, true);
    show(gray, false);
    show(grayRound2, false);
    show(grayRound, false);
  }
}

void PadStay(PlayerController& pc, const SpeciesLine& line) {
  for (const SpeciesLine& other : speciesLines())
    if (&other != &line) pc.*other.mergeShows = false;
  if (line.tutorialLine && !pc.isTutorialDone) show(pc.hud().MergeHand, true);
  PreparePopup(pc, line);
  pc.openPopup(pc.hud().*line.mergePopup);
}

void OpenBoard(PlayerController& pc, const SpeciesLine& line) {
  if (line.tutorialLine && !pc.isTutorialDone) {
    ScreenContainer& hud = pc.hud();
    show(hud.MergeHand, false);
    if (auto* sparkle = (pc.*line.mergeShop)->getComponentInChildren<engine::ParticleSystem>(true)) sparkle->stop();
    if (auto* a = hud.SevenTutorial->getComponent<engine::Animator>()) a->setInteger("Second", 1);
  }
  if (line.boardKeepsKeeper) {
    lightVibrate();
    pc.triggerOff = false;
    if (tooFew(pc, line)) return;
  } else {
    if (tooFew(pc, line)) return;
    lightVibrate();
  }
  pc.isMerge = true;
  pc.*line.mergeShows = true;
  pc.setPinchZoom(false);
  pc.setCameraFollow(false);
  pc.FusionArea->setActive(true);
  pc.Maincamera->setEnabled(false);
  // The board's close puts the keeper back, onto the pad he leaves now.
  if (!line.boardKeepsKeeper) {
    pc.padUnderBoard = pc.*line.mergeShop;
    pc.gameObject().setActive(false);
  }
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::mergeAnimal, &OpenBoard},
      {&SpeciesLine::mergeGray_, &mergeGray},
  };
  addLineCalls(m, kCalls);
}

}  // namespace zoo::merging
