/*
 * Passes the drawing settings of mesh and sprite renderers to a field visitor, each under its own
 * name.
 */
#include "engine/present/render.hpp"

namespace engine {

void MeshRenderer::fields(FieldVisitor& v) {
  v("mesh", mesh);
  v("material", material);
  v("meshOffset", meshOffset);
  v("meshScale", meshScale);
  v("castShadow", castShadow);
}

void SpriteRenderer::fields(FieldVisitor& v) {
  v("sprite", sprite);
  v("color", color);
  v("size", size);
  v("billboard", billboard);
}

}  // namespace engine
