#pragma once
// The animals walking in their enclosures. Each animal carries a walker: it takes its enclosure's walk
// points once the land is bought (the level-1 points, and the level-2 points once the land reaches
// level 2, each once), starts at a random point and walks from point to point at 3 units a second.
// When an arrival brings it to its jump index it jumps with its sound, stands a few seconds and draws
// the next jump index. While the merge board is open every animal stands and turns idle.
//
// Two walkers: newAnim for every kind but the donkey and the horse, which use oldAnim. They differ in
// the animators they drive, the land condition of their walk points, the length of the stop and what
// follows the last walk point (the table in animal_walkers.cpp).
#include <vector>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;
enum class TypeOfAnimals;

class AnimalWalker : public engine::Component {
 public:
  Points Path;           // own walk points; its length L comes from the template
  Obj CurrentPathTrans;  // the current target; empty until walk points are assigned
  int CurrentPathPoint = 0;
  float Distance = 0.0f;
  float WaitTime = 0.0f;
  int CurrentPathPointTime = 0;  // the jump index
  int count = 0;                 // 1 once the level-1 walk points were assigned
  int countNew = 0;              // 1 once the level-2 walk points were assigned

  static constexpr float kSpeed = 3.0f;
  static constexpr float kTurnRate = 3.0f;
  static constexpr float kArrival = 0.1f;
  static constexpr float kRunAgainAfter = 2.0f;  // after a jump, "SetTime" draws the next jump index
  static constexpr float kIdleAfter = 2.0f;      // changeAnim's wait

  void awake() override;
  void update() override;
  // The delayed call "SetTime": the next jump index, and the run animation.
  void SetTime();
  // Waits 2 s (whatever sec is), then the idle animation.
  engine::Sequence changeAnim(float sec);

  // How the two walkers differ.
  struct Rules {
    bool everyAnimatorBelow;  // drives every animator on the object and its children, not only its own
    float stopMin, stopMax;   // the stop at the jump index, seconds
    bool restartAtZero;       // after the last point: index 0 (else a random one from 0 to L - 2)
  };
  virtual const Rules& rules() const = 0;

 protected:
  void walkerFields(engine::FieldVisitor& v);
  // Whether this walker walks the kind, and whether a land level's points are to be taken now.
  virtual bool walks(TypeOfAnimals kind) const = 0;
  virtual bool levelHolds(const PlayerController& pc, const SpeciesLine& line, int level) const = 0;
  virtual void findAnimators() = 0;
  virtual void animate(bool idle, bool run, bool jump) = 0;

 private:
  void takePoints(const Points& source);
  void playSound();
};

// Every kind but the donkey and the horse: its own animator, the enclosure's stages B and C.
class newAnim final : public AnimalWalker {
  ENGINE_COMPONENT(newAnim)
  AnimatorRef anim;
  const Rules& rules() const override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<newAnim>& m);

 protected:
  bool walks(TypeOfAnimals kind) const override;
  bool levelHolds(const PlayerController& pc, const SpeciesLine& line, int level) const override;
  void findAnimators() override;
  void animate(bool idle, bool run, bool jump) override;
};

// The donkey and the horse: every animator of the animal, the unicorn line's land level.
class oldAnim final : public AnimalWalker {
  ENGINE_COMPONENT(oldAnim)
  std::vector<AnimatorRef> anim;
  const Rules& rules() const override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<oldAnim>& m);

 protected:
  bool walks(TypeOfAnimals kind) const override;
  bool levelHolds(const PlayerController& pc, const SpeciesLine& line, int level) const override;
  void findAnimators() override;
  void animate(bool idle, bool run, bool jump) override;
};

}  // namespace zoo
