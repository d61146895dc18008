#pragma once
// Renderers of the presentation model. They hold what to draw; the window's renderer draws it.
#include <string>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"

namespace engine {

enum class PrimitiveShape { Box, Cylinder, Sphere, Capsule, Plane, Quad };

template <>
struct EnumNames<PrimitiveShape> {
  static constexpr std::array<EnumEntry, 6> entries{{{"Box", 0}, {"Cylinder", 1}, {"Sphere", 2},
                                                     {"Capsule", 3}, {"Plane", 4}, {"Quad", 5}}};
};

class MeshRenderer final : public Component {
  ENGINE_COMPONENT(MeshRenderer)

  PrimitiveShape mesh = PrimitiveShape::Box;
  AssetRef<Material> material;  // shared: changing it changes every renderer that uses it
  Vec3 meshOffset{0.0f};        // where the shape sits in the object's local space
  Vec3 meshScale{1.0f};         // the shape's size in the object's local space
  bool castShadow = false;      // a soft ground shadow blob under the object

  // The material's colour, or white when there is none.
  Color color() const { return material ? material->color : Color(1.0f); }
  void fields(FieldVisitor& v) override;
};

class SpriteRenderer final : public Component {
  ENGINE_COMPONENT(SpriteRenderer)

  std::string sprite;
  Color color{1.0f};
  Vec2 size{1.0f, 1.0f};
  bool billboard = true;  // faces the camera
  void fields(FieldVisitor& v) override;
};

}  // namespace engine
