#pragma once
// Draws a world's 3D presentation model with OpenGL 3.3 core: every active mesh renderer as its
// primitive shape (instanced: one draw call per shape for all opaque objects), soft shadow blobs under
// shadow casters, translucent materials blended back to front, billboard sprites, particle bursts of
// world-space particle systems, and the animator poses. It reads the model only.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"
#include "frontend/present.hpp"
#include "frontend/shapes.hpp"

namespace engine {
class World;
class Camera;
class Object;
class Animator;
class Component;
}  // namespace engine

namespace frontend {

// What one frame drew (for tests and the benchmark line).
struct DrawStats {
  int opaque = 0;       // opaque shape instances
  int translucent = 0;  // blended shape instances
  int shadows = 0;
  int particles = 0;
  int sprites = 0;
  int drawCalls = 0;
  int culled = 0;  // shapes and shadows left out: wholly outside what the camera sees
};

class SceneRenderer {
 public:
  // Needs a current OpenGL 3.3 context.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears to the main camera's background and draws the world into the current framebuffer.
  void draw(engine::World& world, int drawableWidth, int drawableHeight);
  const DrawStats& stats() const { return stats_; }

  // The pose of an object's renderers this frame (identity when no animator moves it).
  glm::mat4 poseMatrix(const engine::Object& o) const;

 private:
  struct Instance {
    glm::mat4 model;
    engine::Vec4 scale;  // xyz: shape size; w: its depth before the camera (draw order)
    engine::Vec4 color;
  };
  // What the shader takes of an instance: clip = view-projection x model, the normals' matrix.
  struct GpuInstance {
    engine::Vec4 clip[4];
    engine::Vec4 normal[3];
    engine::Vec4 scale;
    engine::Vec4 color;
  };
  GpuInstance gpuInstance(const Instance& in) const;
  struct Transparent {
    MeshKind kind;
    int detail;
    int mode;
    float depth;
    Instance instance;
  };
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
  };
  struct HopState {
    bool wasSet = false;
    double start = -1.0;
    std::int64_t seenFrame = 0;
  };

  struct Ground {
    float height;
    engine::Ref<const engine::Object> object;  // whose collider it is (null once it is gone)
  };
  static constexpr float kNoGround = -1e30f;

  void collectPoses(engine::World& world);
  Ground castDown(engine::World& world, engine::Vec3 origin, const engine::Object* self);
  float groundBelow(engine::World& world, engine::Vec3 p, const engine::Object& caster);
  bool onCanvas(engine::World& world, const engine::Component& c);
  void drawBatch(MeshKind kind, int detail, int mode, const Instance* instances, int count);

  unsigned program_ = 0;
  unsigned instanceVbo_ = 0;
  int uCapsule_ = -1, uMode_ = -1, uLight_ = -1, uAmbient_ = -1, uDiffuse_ = -1;
  std::array<std::array<Mesh, kDetails>, kMeshKinds> meshes_{};
  // Opaque instances by mode (lit, unlit), shape and level of detail.
  std::array<std::array<std::array<std::vector<Instance>, kDetails>, kMeshKinds>, 2> opaque_;
  std::vector<Instance> shadows_;
  std::vector<Transparent> transparent_;
  struct PoseEntry {
    const engine::Object* object;
    std::size_t seq;  // the order the animators gave it
    glm::mat4 matrix;
  };
  std::vector<PoseEntry> poses_;  // by object
  std::vector<Instance> run_;
  std::vector<GpuInstance> gpu_;
  glm::mat4 viewProj_{1.0f};  // this frame's
  engine::Object* playerOf(engine::World& world);
  engine::Ref<engine::Object> player_;
  std::int64_t playerFrame_ = -1;
  const engine::World* playerWorld_ = nullptr;
  std::unordered_map<const engine::Animator*, HopState> hops_;
  // Ground height under a spot, by 0.5-unit cell and height band; forgotten every second of frames.
  std::unordered_map<std::uint64_t, Ground> ground_;
  std::int64_t groundFrame_ = -1;
  const engine::World* groundWorld_ = nullptr;
  // Whether a renderer sits under a canvas, by component; forgotten every second of frames.
  struct CanvasEntry {
    bool under;
    engine::Ref<const engine::Component> who;
  };
  std::unordered_map<const engine::Component*, CanvasEntry> onCanvas_;
  std::int64_t canvasFrame_ = -1;
  const engine::World* canvasWorld_ = nullptr;
  DrawStats stats_;
};

}  // namespace frontend
