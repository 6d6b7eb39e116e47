#include "divedata/dive_state.h"

#include "link/link_reset.h"

namespace tidewren::divedata {

DiveState& Dives() {
  static DiveState state;
  static std::uint64_t resetsSeen = link::LinkResets();
  if (resetsSeen != link::LinkResets()) {  // the link's state was put back since
    state = DiveState{};
    resetsSeen = link::LinkResets();
  }
  return state;
}

}  // namespace tidewren::divedata
