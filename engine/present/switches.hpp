#pragma once
// Switches a game lets the player set outside its own screens: a component that implements
// PlayerSwitches lists them, and a front-end with screens of its own (the window's pause menu) shows
// every active one's and sets them through it. The game keeps and stores them as it keeps its own.
#include <string>
#include <vector>

namespace engine {

class World;

class PlayerSwitches {
 public:
  virtual ~PlayerSwitches() = default;
  virtual int switchCount() const = 0;
  virtual std::string switchLabel(int index) const = 0;
  virtual bool switchOn(int index) const = 0;
  virtual void setSwitch(int index, bool on) = 0;
};

// Every active, enabled component of a world that offers switches, in creation order.
std::vector<PlayerSwitches*> playerSwitches(World& world);

}  // namespace engine
