#include "frontend/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "frontend/gl.hpp"

namespace frontend {

namespace {

// Modes of the one shader: lit shapes, shadow blobs (a soft disc), unlit colour (sprites, particles),
// the player's ring.
constexpr int kLit = 0;
// The shaders compare uMode with these numbers as literals, so a change here needs the same change
// in both sources. kUnlit has no branch of its own: it gets light 1.0 in the vertex shader and the
// plain colour in the fragment shader.
constexpr int kBlob = 1;
constexpr int kUnlit = 2;
constexpr int kRing = 3;
// The ring on the ground round the player's character (the object tagged "Player"), so that the one the
// player steers stands out of a crowd: its colour and its diameter for a character of scale 1.
constexpr engine::Color kPlayerRing{0.15f, 0.95f, 1.0f, 0.95f};
constexpr float kPlayerRingDiameter = 2.6f;

// Each shader follows kGlslHeader (frontend/gl.hpp), the version line of the target.
const char* kVertexShader = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSide;
layout(location = 3) in vec4 iClip0;
layout(location = 4) in vec4 iClip1;
layout(location = 5) in vec4 iClip2;
layout(location = 6) in vec4 iClip3;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec4 iNormal1;
layout(location = 9) in vec4 iNormal2;
layout(location = 10) in vec4 iScale;
layout(location = 11) in vec4 iColor;
uniform int uCapsule;
uniform int uMode;
uniform vec3 uLight;
uniform float uAmbient;
uniform float uDiffuse;
out vec4 vColor;
out vec2 vLocal;
void main() {
  vec3 s = iScale.xyz;
  vec3 p;
  vec3 n;
  if (uCapsule == 1) {
    // Round ends of diameter min(x, z); only the straight middle stretches (see capsuleLocal()).
    float d = min(s.x, s.z);
    float vertical = min(d, s.y);
    float straight = max(0.0, s.y - d) * 0.5;
    p = vec3(aPos.x * s.x, aPos.y * vertical + aSide * straight, aPos.z * s.z);
    n = aNormal / max(vec3(s.x, vertical, s.z), vec3(1e-4));
  } else {
    p = aPos * s;
    n = aNormal / max(abs(s), vec3(1e-4));
  }
  // The view-projection times the model and the normals' matrix come with the instance (made once an
  // instance, not once a vertex: on a software renderer the vertices are shaded on the drawing thread).
  gl_Position = mat4(iClip0, iClip1, iClip2, iClip3) * vec4(p, 1.0);
  // The light per vertex, so each pixel only takes its colour (a software rasteriser spends most of a
  // frame on pixels).
  vec3 normal = normalize(mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * n);
  float lit = uMode == 0 ? uAmbient + uDiffuse * max(dot(normal, uLight), 0.0) : 1.0;
  vColor = vec4(min(iColor.rgb * lit, vec3(1.0)), iColor.a);
  vLocal = aPos.xz;
}
)";

const char* kFragmentShader = R"(in vec4 vColor;
in vec2 vLocal;
uniform int uMode;
out vec4 fragColor;
void main() {
  if (uMode == 1) {
    float r = length(vLocal) * 2.0;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.3, 1.0, r)));
  } else if (uMode == 3) {
    float r = length(vLocal) * 2.0;
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.62, 0.72, r) * (1.0 - smoothstep(0.9, 1.0, r)));
  } else {
    fragColor = vColor;
  }
}
)";

unsigned compile(GLenum type, const char* source) {
  unsigned s = glCreateShader(type);
  const char* parts[] = {kGlslHeader, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader: ") + log);
  }
  return s;
}

// An object waiting to be destroyed stops being drawn at once, even while its component still
// reports itself active.
bool visible(const engine::Component& c) { return c.isActiveAndEnabled() && !c.gameObject().isDestroyQueued(); }

// Multiplied by a system's play count to give the burst seed, so successive plays have seeds 131
// apart and scatter differently.
constexpr int kParticleSeedStride = 131;

}  // namespace

SceneRenderer::SceneRenderer() {
  unsigned vs = compile(GL_VERTEX_SHADER, kVertexShader);
  unsigned fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader program: ") + log);
  }
  uCapsule_ = glGetUniformLocation(program_, "uCapsule");
  uMode_ = glGetUniformLocation(program_, "uMode");
  uLight_ = glGetUniformLocation(program_, "uLight");
  uAmbient_ = glGetUniformLocation(program_, "uAmbient");
  uDiffuse_ = glGetUniformLocation(program_, "uDiffuse");

  glGenBuffers(1, &instanceVbo_);
  for (int k = 0; k < kMeshKinds; ++k)
    for (int d = 0; d < kDetails; ++d) {
    ShapeMesh shape = makeShape(static_cast<MeshKind>(k), d);
    Mesh& m = meshes_[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shape.vertices.size() * sizeof(ShapeVertex)),
                 shape.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(offsetof(ShapeVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(offsetof(ShapeVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(ShapeVertex), reinterpret_cast<void*>(offsetof(ShapeVertex, side)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shape.indices.size() * sizeof(std::uint32_t)),
                 shape.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(shape.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int i = 0; i < 9; ++i) {
      glEnableVertexAttribArray(static_cast<GLuint>(3 + i));
      glVertexAttribPointer(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, sizeof(GpuInstance),
                            reinterpret_cast<void*>(sizeof(engine::Vec4) * static_cast<std::size_t>(i)));
      glVertexAttribDivisor(static_cast<GLuint>(3 + i), 1);
    }
  }
  glBindVertexArray(0);
}

// The OpenGL context that was current in the constructor must be current here as well.
SceneRenderer::~SceneRenderer() {
  for (auto& levels : meshes_)
    for (Mesh& m : levels) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteProgram(program_);
}

glm::mat4 SceneRenderer::poseMatrix(const engine::Object& o) const {
  if (poses_.empty()) return glm::mat4(1.0f);
  for (const engine::Object* p = &o; p; p = p->parent()) {
    auto it = std::lower_bound(poses_.begin(), poses_.end(), p,
                               [](const PoseEntry& e, const engine::Object* key) { return e.object < key; });
    if (it != poses_.end() && it->object == p) return it->matrix;
  }
  return glm::mat4(1.0f);
}

// The animators from the world's index of their type (not a walk over every component); the poses in a
// list kept from frame to frame, sorted by object for the renderers' look-ups.
void SceneRenderer::collectPoses(engine::World& world) {
  poses_.clear();
  const double now = world.timeAsDouble();
  for (engine::Component* c : world.liveComponentsOf(engine::typeInfoOf<engine::Animator>())) {
    auto* a = static_cast<engine::Animator*>(c);
    if (!a->gameObject().activeInHierarchy()) continue;
    HopState& hop = hops_[a];
    hop.seenFrame = world.frameCount();
    bool set = jumpSet(*a);
    if (set && !hop.wasSet) hop.start = now;
    hop.wasSet = set;
    Pose pose = poseAt(*a, now, hop.start);
    if (pose == Pose{}) continue;
    // The pose moves the animated object's renderers; an animator on an empty child (a model holder
    // with nothing drawn below it) moves its parent's.
    const engine::Object* root = &a->gameObject();
    if (!root->getComponentInChildren<engine::MeshRenderer>() && root->parent()) root = root->parent();
    engine::Vec3 base = root->transform().position();
    glm::mat4 m = glm::translate(glm::mat4(1.0f), base + engine::Vec3(0.0f, pose.lift, 0.0f)) *
                  glm::rotate(glm::mat4(1.0f), glm::radians(pose.sway), root->transform().forward()) *
                  glm::scale(glm::mat4(1.0f), engine::Vec3(pose.grow, pose.squash * pose.grow, pose.grow)) *
                  glm::translate(glm::mat4(1.0f), -base);
    poses_.push_back(PoseEntry{root, poses_.size(), m});
  }
  // One pose an object: the last animator's, as assigning into a map by object kept it.
  std::sort(poses_.begin(), poses_.end(), [](const PoseEntry& l, const PoseEntry& r) {
    return l.object != r.object ? l.object < r.object : l.seq < r.seq;
  });
  auto last = poses_.begin();
  for (auto it = poses_.begin(); it != poses_.end(); ++it) {
    if (last != poses_.begin() && (last - 1)->object == it->object) *(last - 1) = *it;
    else *last++ = *it;
  }
  poses_.erase(last, poses_.end());
  std::erase_if(hops_, [&](const auto& kv) { return kv.second.seenFrame != world.frameCount(); });
}

namespace {
// The caster itself, or an object it is part of or that is part of it.
bool related(const engine::Object& a, const engine::Object& b) { return &a == &b || a.isChildOf(b) || b.isChildOf(a); }
}  // namespace

// Finds the first collider straight below origin that has no body and, when self is given, is not
// related to it. A null self excludes nobody, which is what makes the result fit for the shared
// cache. Gives kNoGround with a null object after 8 rejected colliders, 200 units, or a ray that
// hits nothing.
SceneRenderer::Ground SceneRenderer::castDown(engine::World& world, engine::Vec3 origin, const engine::Object* self) {
  engine::geom::Ray ray{origin, engine::Vec3(0.0f, -1.0f, 0.0f)};
  float range = 200.0f;
  for (int tries = 0; tries < 8 && range > 0.0f; ++tries) {
    auto hit = world.physics().raycast(ray, range, ~0u, false);
    if (!hit) break;
    const engine::Object& o = hit->collider->gameObject();
    if (!hit->collider->hasBody() && !(self && related(o, *self))) return Ground{hit->point.y, &o};
    // Go on below that collider.
    float below = std::min(hit->point.y, hit->collider->worldBounds().min.y) - 0.01f;
    // The distance already covered is taken off, so all tries together stay within the 200 units.
    // Starting at y 5 with a hit at 2 on a collider reaching down to 1, the next ray starts at
    // 0.99 with 195.99 left.
    range -= ray.origin.y - below;
    ray.origin.y = below;
  }
  return Ground{kNoGround, nullptr};
}

// Returns the height of the ground under p, or kNoGround. The cached answer is shared by all
// casters; only when it turns out to be the caster's own collider is a second, uncached cast made
// that skips the caster.
float SceneRenderer::groundBelow(engine::World& world, engine::Vec3 p, const engine::Object& caster) {
  // Static ground only: solid colliders without a body, other than the caster's own (characters and
  // loose things cast shadows but catch none). Cached by cell and height band; the cache is dropped
  // once a second of frames.
  if (groundWorld_ != &world || world.frameCount() - groundFrame_ >= 60) {
    ground_.clear();
    groundFrame_ = world.frameCount();
    groundWorld_ = &world;
  }
  // The mask keeps 21 bits, so three cells fit in one 64-bit key. Going through a signed integer
  // keeps negative cells distinct: -0.2 at size 0.5 is cell -1, stored as 0x1FFFFF, not cell 0.
  auto cell = [](float v, float size) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(v / size)) & 0x1FFFFF); };
  std::uint64_t key = (cell(p.x, 0.5f) << 42) | (cell(p.z, 0.5f) << 21) | cell(p.y, 1.0f);
  // The ray starts at the centre of the cell and the top of its height band, not at p, so the
  // cached height does not depend on which caster asked first. For p = (1.2, 0.4, -0.3) the origin
  // is (1.25, 1, -0.25). The ground found can therefore lie slightly above p.
  engine::Vec3 origin((std::floor(p.x / 0.5f) + 0.5f) * 0.5f, std::floor(p.y) + 1.0f, (std::floor(p.z / 0.5f) + 0.5f) * 0.5f);
  auto it = ground_.find(key);
  if (it == ground_.end()) it = ground_.emplace(key, castDown(world, origin, nullptr)).first;
  const Ground& g = it->second;
  // A null object means that nothing was hit or that the ground's object has gone since; either
  // way the cached height stands until the cache is dropped.
  if (const engine::Object* o = g.object.get(); o && related(*o, caster)) return castDown(world, origin, &caster).height;
  return g.height;
}

bool SceneRenderer::onCanvas(engine::World& world, const engine::Component& c) {
  // Asked of every renderer every frame, and things are rarely moved onto or off a canvas: remembered
  // for a second of frames.
  if (canvasWorld_ != &world || world.frameCount() - canvasFrame_ >= 60) {
    onCanvas_.clear();
    canvasFrame_ = world.frameCount();
    canvasWorld_ = &world;
  }
  // The entry holds the component weakly: one made where a destroyed one lay is asked anew.
  auto it = onCanvas_.find(&c);
  // A stale entry has to be overwritten, hence insert_or_assign: emplace would leave the old one
  // in place.
  if (it == onCanvas_.end() || it->second.who.get() != &c)
    it = onCanvas_.insert_or_assign(&c, CanvasEntry{c.gameObject().getComponentInParent<engine::Canvas>() != nullptr, &c}).first;
  return it->second.under;
}

// The object tagged "Player", kept while it keeps the tag and looked for again once a second of frames
// (or when it is gone), so that no frame walks the scene for it.
engine::Object* SceneRenderer::playerOf(engine::World& world) {
  if (playerWorld_ != &world || world.frameCount() - playerFrame_ >= 60) {
    player_ = world.findWithTag("Player");
    playerFrame_ = world.frameCount();
    playerWorld_ = &world;
  }
  engine::Object* kept = player_.get();
  return kept && kept->tag == "Player" && !kept->isDestroyQueued() ? kept : nullptr;
}

// Normals go through the cofactor matrix of the model's 3 x 3 part, the inverse transpose up to its
// determinant, whose sign keeps mirrored shapes lit on their outside.
SceneRenderer::GpuInstance SceneRenderer::gpuInstance(const Instance& in) const {
  GpuInstance out;
  const glm::mat4 clip = viewProj_ * in.model;
  for (int c = 0; c < 4; ++c) out.clip[c] = clip[c];
  const glm::mat3 m(in.model);
  const glm::mat3 cofactor(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
  const float flip = glm::dot(m[0], cofactor[0]) < 0.0f ? -1.0f : 1.0f;
  for (int c = 0; c < 3; ++c) out.normal[c] = engine::Vec4(cofactor[c] * flip, 0.0f);
  out.scale = in.scale;
  out.color = in.color;
  return out;
}

void SceneRenderer::drawBatch(MeshKind kind, int detail, int mode, const Instance* instances, int count) {
  if (count <= 0) return;
  const Mesh& m = meshes_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(detail)];
  gpu_.clear();
  for (int i = 0; i < count; ++i) gpu_.push_back(gpuInstance(instances[i]));
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GpuInstance) * gpu_.size()), gpu_.data(),
               GL_STREAM_DRAW);
  glUniform1i(uCapsule_, kind == MeshKind::Capsule ? 1 : 0);
  glUniform1i(uMode_, mode);
  glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, count);
  ++stats_.drawCalls;
}

void SceneRenderer::draw(engine::World& world, int width, int height) {
  stats_ = DrawStats{};
  glViewport(0, 0, width, height);
  engine::Camera* cam = world.mainCamera();
  engine::Color bg = cam ? cam->backgroundColor : engine::Color(0.0f, 0.0f, 0.0f, 1.0f);
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam) return;

  collectPoses(world);
  for (auto& byKind : opaque_)
    for (auto& byDetail : byKind)
      for (auto& list : byDetail) list.clear();
  shadows_.clear();
  transparent_.clear();

  const glm::mat4 view = cam->viewMatrix();
  const glm::mat4 viewProj = cam->glProjectionMatrix() * view;
  const engine::Quat camRotation = cam->transform().rotation();
  auto depthOf = [&](const glm::mat4& model) { return (view * model[3]).z; };
  // Pixels on the screen per world unit at a view depth.
  const float screenHeight = static_cast<float>(height);
  auto pixelsPerUnit = [&](float depth) {
    if (cam->orthographic) return screenHeight / std::max(1e-4f, 2.0f * cam->orthographicSize);
    return screenHeight / std::max(1e-4f, 2.0f * std::max(depth, 0.01f) * std::tan(glm::radians(cam->fieldOfView) * 0.5f));
  };
  const ViewVolume volume(viewProj);
  auto add = [&](MeshKind kind, int mode, const glm::mat4& model, engine::Vec3 size, engine::Color color) {
    if (color.a <= 0.001f) return;
    if (!volume.sees(engine::Vec3(model[3]), ViewVolume::radiusOf(model, size))) {
      ++stats_.culled;
      return;
    }
    float depth = depthOf(model);
    Instance inst{model, engine::Vec4(size, depth), color};
    float extent = std::max({glm::length(model[0] * size.x), glm::length(model[1] * size.y), glm::length(model[2] * size.z)});
    int detail = detailFor(extent * pixelsPerUnit(depth));
    if (color.a < 0.999f) transparent_.push_back(Transparent{kind, detail, mode, depth, inst});
    else opaque_[mode == kUnlit ? 1 : 0][static_cast<std::size_t>(kind)][static_cast<std::size_t>(detail)].push_back(inst);
  };

  // The renderers, sprites and particle systems from the world's index of each type: what draws nothing
  // (the money's logic, the UI, the visitors' own components) is never visited.
  for (engine::Component* c : world.liveComponentsOf(engine::typeInfoOf<engine::MeshRenderer>())) {
    {
      auto* r = static_cast<engine::MeshRenderer*>(c);
      if (!visible(*r)) continue;
      if (onCanvas(world, *r)) continue;  // figures on the HUD: the HUD draws them
      const engine::Object& o = r->gameObject();
      glm::mat4 local = o.transform().localToWorld() * glm::translate(glm::mat4(1.0f), r->meshOffset);
      if (std::abs(glm::determinant(glm::mat3(local))) < 1e-12f) continue;
      add(meshKindOf(r->mesh), kLit, poseMatrix(o) * local, r->meshScale,
          r->material ? surfaceColour(r->material->texture, r->material->color) : r->color());
      if (r->castShadow) {
        engine::Vec3 centre = o.transform().transformPoint(r->meshOffset);
        engine::Vec3 ls = o.transform().lossyScale();
        // An oval under the caster's own footprint, turned with it (a long box gets a long shadow, not
        // a dark disc as wide as its length).
        const float across = 1.5f * std::abs(r->meshScale.x * ls.x), along = 1.5f * std::abs(r->meshScale.z * ls.z);
        float ground = groundBelow(world, centre, o);
        if (ground != kNoGround && !volume.sees(engine::Vec3(centre.x, ground, centre.z), 0.5f * std::max(across, along))) {
          ++stats_.culled;
        } else if (ground != kNoGround) {
          float above = std::max(0.0f, centre.y - ground);
          // Fainter under big casters, whose blob would darken a whole stretch of ground.
          float alpha = 0.5f * std::clamp(1.0f - above / 12.0f, 0.2f, 1.0f) *
                        std::clamp(2.5f / std::max(across, along), 0.5f, 1.0f);
          engine::Vec3 f = o.transform().forward();
          glm::mat4 m = glm::translate(glm::mat4(1.0f), engine::Vec3(centre.x, ground + 0.03f, centre.z)) *
                        glm::rotate(glm::mat4(1.0f), std::atan2(f.x, f.z), engine::Vec3(0.0f, 1.0f, 0.0f));
          shadows_.push_back(Instance{m, engine::Vec4(across, 1.0f, along, 0.0f), engine::Color(0.0f, 0.0f, 0.0f, alpha)});
        }
      }
    }
  }
  for (engine::Component* c : world.liveComponentsOf(engine::typeInfoOf<engine::SpriteRenderer>())) {
    {
      auto* s = static_cast<engine::SpriteRenderer*>(c);
      if (!visible(*s)) continue;
      const engine::Transform& t = s->transform();
      engine::Vec3 ls = t.lossyScale();
      engine::Quat rot = s->billboard ? camRotation : t.rotation();
      glm::mat4 m = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(rot);
      // An arrow (the tutorial's guide) is drawn as its head, turned the way its name says; other
      // sprites as their square.
      MeshKind kind = MeshKind::Quad;
      if (spriteShapeOf(s->sprite) == SpriteShape::Arrow) {
        kind = MeshKind::ArrowHead;
        m = glm::rotate(m, glm::radians(90.0f * static_cast<float>(arrowQuarterTurns(s->sprite))), engine::Vec3(0.0f, 0.0f, 1.0f));
      }
      add(kind, kUnlit, m, engine::Vec3(s->size.x * ls.x, s->size.y * ls.y, 1.0f), s->color);
      ++stats_.sprites;
    }
  }
  for (engine::Component* c : world.liveComponentsOf(engine::typeInfoOf<engine::ParticleSystem>())) {
    {
      auto* p = static_cast<engine::ParticleSystem*>(c);
      if (!visible(*p) || !p->isPlaying()) continue;
      if (onCanvas(world, *p)) continue;  // the HUD draws UI bursts
      float duration = std::max(0.05f, p->duration);
      float progress = std::fmod(std::max(0.0f, p->elapsed()), duration) / duration;
      engine::Vec3 origin = p->transform().position();
      float size = 0.25f * burstSize(progress);
      for (int i = 0; i < kBurstParticles; ++i) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), origin + burstOffset(i, progress, p->playCount * kParticleSeedStride));
        add(MeshKind::Box, kUnlit, m, engine::Vec3(size), p->color);
        ++stats_.particles;
      }
    }
  }

  glUseProgram(program_);
  viewProj_ = viewProj;
  engine::Vec3 light = glm::normalize(kLightDirection);
  glUniform3f(uLight_, light.x, light.y, light.z);
  glUniform1f(uAmbient_, kAmbient);
  glUniform1f(uDiffuse_, kDiffuse);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // the engine is left-handed: draw both windings
  glDisable(GL_BLEND);
  for (int unlit = 0; unlit < 2; ++unlit)
    for (int k = 0; k < kMeshKinds; ++k)
      for (int d = 0; d < kDetails; ++d) {
        auto& list = opaque_[static_cast<std::size_t>(unlit)][static_cast<std::size_t>(k)][static_cast<std::size_t>(d)];
        // Near to far, so that the depth test throws away hidden pixels before they are shaded.
        std::sort(list.begin(), list.end(), [](const Instance& a, const Instance& b) { return a.scale.w < b.scale.w; });
        drawBatch(static_cast<MeshKind>(k), d, unlit ? kUnlit : kLit, list.data(), static_cast<int>(list.size()));
        stats_.opaque += static_cast<int>(list.size());
      }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -1.0f);
  drawBatch(MeshKind::Disc, 0, kBlob, shadows_.data(), static_cast<int>(shadows_.size()));
  if (engine::Object* player = playerOf(world); player && player->activeInHierarchy()) {
    engine::Vec3 at = player->transform().position();
    float ground = groundBelow(world, at + engine::Vec3(0.0f, 0.5f, 0.0f), *player);
    if (ground != kNoGround && at.y - ground < 3.0f) {
      float d = kPlayerRingDiameter * std::abs(player->transform().lossyScale().x);
      Instance ring{glm::translate(glm::mat4(1.0f), engine::Vec3(at.x, ground + 0.04f, at.z)), engine::Vec4(d, 1.0f, d, 0.0f),
                    kPlayerRing};
      drawBatch(MeshKind::Disc, 0, kRing, &ring, 1);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  stats_.shadows = static_cast<int>(shadows_.size());

  // Far to near; runs of the same shape and mode go in one call.
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });
  std::vector<Instance>& run = run_;
  for (std::size_t i = 0; i < transparent_.size();) {
    std::size_t j = i;
    run.clear();
    const Transparent& first = transparent_[i];
    while (j < transparent_.size() && transparent_[j].kind == first.kind && transparent_[j].detail == first.detail &&
           transparent_[j].mode == first.mode)
      run.push_back(transparent_[j++].instance);
    drawBatch(first.kind, first.detail, first.mode, run.data(), static_cast<int>(run.size()));
    i = j;
  }
  stats_.translucent = static_cast<int>(transparent_.size());

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace frontend
