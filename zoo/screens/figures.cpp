/*
 * Finds dress textures in the profile and puts them on figures. dressCount and dressTexture both
 * go through character(), so an id without a record gives 0 or null instead of a read outside the
 * list. putDress works on the scene object alone and throws when the figure is not built as it
 * expects.
 */
#include "zoo/screens/figures.hpp"

#include <cstdint>
#include <stdexcept>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/render.hpp"
#include "engine/services/log.hpp"
#include "zoo/profile/user_profile.hpp"

namespace zoo::figures {

namespace {

const CharacterTextures* character(const UserProfile& profile, int id, bool byCharacterID) {
  const auto& list = profile.CharacterTexturesList;
  if (byCharacterID) {
    for (const CharacterTextures& c : list)
      if (c.CharacterID == id) return &c;
    return nullptr;
  }
  // Widened to 64 bits before the subtraction, so that the lowest int cannot overflow. Id 1 gives
  // index 0; id 0 gives -1 and is refused.
  const std::int64_t index = std::int64_t{id} - 1;
  if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

}  // namespace

int dressCount(const UserProfile& profile, int id) {
  const CharacterTextures* c = character(profile, id, false);
  return c ? static_cast<int>(c->TextureList.size()) : 0;
}

// The result points into the profile's own TextureList, so it is good only while that list stays
// unchanged. Dress 3 reads index 2; dress 0 ends in the warning.
const std::string* dressTexture(const UserProfile& profile, int id, int dress, bool byCharacterID) {
  const CharacterTextures* c = character(profile, id, byCharacterID);
  const std::int64_t index = std::int64_t{dress} - 1;
  if (c && index >= 0 && index < static_cast<std::int64_t>(c->TextureList.size()))
    return &c->TextureList[static_cast<std::size_t>(index)];
  // A profile whose selection has no texture (an edited file, a scene with fewer dresses) keeps the
  // figure as it is.
  profile.world().log().warning("dress " + std::to_string(dress) + " of character " + std::to_string(id) +
                                " has no texture; the figure keeps its dress");
  return nullptr;
}

void putDress(engine::Object& figure, const std::string& texture) {
  engine::Object* stick = figure.find("Stick_Man");
  if (!stick) throw std::runtime_error("the figure '" + figure.name + "' has no child Stick_Man");
  auto* r = stick->getComponent<engine::MeshRenderer>();
  if (!r || !r->material) throw std::runtime_error("'" + figure.name + "/Stick_Man' has no renderer with a material");
  r->material->texture = texture;
}

}  // namespace zoo::figures
