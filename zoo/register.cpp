#include "zoo/register.hpp"

namespace zoo {

void registerComponents(engine::ComponentRegistry& registry) {
  // The zoo's component types are added here as their subsystems arrive.
  (void)registry;
}

}  // namespace zoo
