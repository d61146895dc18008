#pragma once
// Shared assets of a scene: materials and audio clips. They are declared once in the scene file and
// shared by every renderer or source that names them, so changing a material's colour changes every
// object that uses it.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/types.hpp"

namespace engine {

class Asset {
 public:
  explicit Asset(std::string name) : name_(std::move(name)) {}
  virtual ~Asset() = default;
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  const std::string& name() const { return name_; }
  virtual std::string_view kind() const = 0;

 private:
  std::string name_;
};

class Material final : public Asset {
 public:
  static constexpr std::string_view kKind = "material";
  using Asset::Asset;
  std::string_view kind() const override { return kKind; }

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  std::string texture;  // texture name; empty for a plain colour
};

class AudioClip final : public Asset {
 public:
  static constexpr std::string_view kKind = "clip";
  using Asset::Asset;
  std::string_view kind() const override { return kKind; }

  std::string file;       // sound file under the assets folder, e.g. "sounds/coin.wav"
  float length = 0.0f;    // seconds
};

template <class T>
using AssetRef = std::shared_ptr<T>;

}  // namespace engine
