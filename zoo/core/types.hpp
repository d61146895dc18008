#pragma once
// Short names for the field kinds of the zoo's components.
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {
class Animator;
class AudioSource;
class Camera;
class CharacterController;
class Image;
class ParticleSystem;
class Text;
}  // namespace engine

namespace zoo {

using engine::Quat;
using engine::Vec2;
using engine::Vec3;
using Obj = engine::ObjectRef;                    // a scene object, scene point or template
using Points = std::vector<engine::ObjectRef>;    // an array or list of scene objects or points
using TextRef = engine::Ref<engine::Text>;
using ImageRef = engine::Ref<engine::Image>;
using ParticlesRef = engine::Ref<engine::ParticleSystem>;
using AnimatorRef = engine::Ref<engine::Animator>;
using MaterialRef = engine::AssetRef<engine::Material>;
using ClipRef = engine::AssetRef<engine::AudioClip>;

}  // namespace zoo
