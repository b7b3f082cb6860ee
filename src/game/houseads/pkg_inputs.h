#pragma once
// One main-feed slot while a run picks its banner: the slot number and the labels of the slot's
// eligible entries in feed order.

#include <string>
#include <vector>

namespace game {

class PkgInputs {
 public:
  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  const std::vector<std::string>& SlotIDs() const { return NoSlot; }
  std::vector<std::string>& SlotIDs() { return NoSlot; }
  void setSlotIDs(std::vector<std::string> ids) { NoSlot = std::move(ids); }

 private:
  int id_ = 0;
  std::vector<std::string> NoSlot;
};

}  // namespace game
