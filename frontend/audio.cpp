/*
 * Plays the game's audio calls through an SDL device by mixing voices in software. Plays and stops
 * are only queued when they are made; the update then loads the clips they need and applies them
 * in order to the voice list. SDL's audio thread reads and trims that same list in its callback,
 * so the game side touches it only under the device lock. Decoded clips are cached and shared
 * between voices. Without a device the queue is still drained, but no voice starts.
 */
#include "frontend/audio.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/services/log.hpp"
#include "engine/services/resources.hpp"

namespace frontend {

namespace {
constexpr int kMaxVoices = 32;
constexpr int kChannels = 2;
}  // namespace

SdlAudioOutput::SdlAudioOutput() {
  // SDL audio must be initialised before construction. Otherwise the device id stays 0, which the
  // other methods take as "no output".
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    problem_ = "the SDL audio subsystem is not initialised";
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  // Allowing no changes makes SDL convert for the hardware itself, so mix() can count on
  // interleaved stereo floats at the requested rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
  if (device_ == 0) {
    problem_ = SDL_GetError();
    return;
  }
  // A device opens paused; the callback is not run before this call.
  SDL_PauseAudioDevice(device_, 0);
}

// Closing waits for a running callback to finish, so the voices are not destroyed under it.
SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudioOutput::play(const engine::AudioPlayEvent& event) {
  if (recorder_) recorder_->play(event);
  pending_.push_back(engine::AudioCall{"play", event});
}

void SdlAudioOutput::stop(int sourceId) {
  if (recorder_) recorder_->stop(sourceId);
  pending_.push_back(engine::AudioCall{"stop", engine::AudioPlayEvent{sourceId, {}, 0.0f, false, false, 0.0}});
}

// The key decides what counts as a repeat: two clips that name the same bad file share one
// warning.
void SdlAudioOutput::reportOnce(engine::World& world, const std::string& key, const std::string& text) {
  if (reported_.insert(key).second) world.log().warning(text);
}

// Failures are cached as null too, so a broken clip is not read from disk again at every play.
std::shared_ptr<const SdlAudioOutput::Sound> SdlAudioOutput::load(engine::World& world, const std::string& clip) {
  if (auto it = cache_.find(clip); it != cache_.end()) return it->second;
  std::shared_ptr<const Sound> result;
  auto asset = world.asset<engine::AudioClip>(clip);
  if (!asset) {
    reportOnce(world, "clip:" + clip, "audio: the scene has no clip '" + clip + "'; it plays nothing");
  } else if (!engine::Resources::isSafeName(asset->file)) {
    reportOnce(world, "file:" + asset->file, "audio: clip '" + clip + "' names no usable file ('" + asset->file + "')");
  } else {
    std::filesystem::path file = world.resources().assetsDir() / asset->file;
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) {
      reportOnce(world, "file:" + asset->file,
                 "audio: cannot load " + asset->file + " for clip '" + clip + "': " + SDL_GetError() + "; it plays nothing");
    } else {
      // Without a device a fixed rate stands in, so files are still decoded and their problems
      // reported.
      int rate = device_ != 0 ? spec_.freq : 48000;
      SDL_AudioCVT cvt;
      if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, kChannels, rate) < 0) {
        reportOnce(world, "file:" + asset->file, "audio: cannot convert " + asset->file + ": " + SDL_GetError());
      } else {
        // The conversion works in place and may grow the data: 16-bit mono to float stereo turns 2
        // bytes per frame into 8. The buffer must have room for the largest stage.
        std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), buffer, length);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
          auto sound = std::make_shared<Sound>();
          // When no conversion is needed, len_cvt is not the size to use; the loaded bytes already
          // are the samples.
          std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
          sound->samples.resize(bytes / sizeof(float));
          std::memcpy(sound->samples.data(), work.data(), sound->samples.size() * sizeof(float));
          result = std::move(sound);
        } else {
          reportOnce(world, "file:" + asset->file, "audio: cannot convert " + asset->file + ": " + SDL_GetError());
        }
      }
      SDL_FreeWAV(buffer);
    }
  }
  cache_[clip] = result;
  return result;
}

void SdlAudioOutput::update(engine::World& world) {
  if (pending_.empty()) return;
  auto calls = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  pending_.clear();
  // Load outside the device lock; then apply in order.
  std::vector<std::shared_ptr<const Sound>> sounds(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].kind == "play") sounds[i] = load(world, calls[i].event.clip);
  if (device_ == 0) return;
  // SDL holds this lock while the callback runs. Reading files under it would stall the sound.
  SDL_LockAudioDevice(device_);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const engine::AudioPlayEvent& ev = calls[i].event;
    bool play = calls[i].kind == "play";
    // A source plays one clip at a time (its one-shots go on over it); a stop ends that clip.
    if (!play || !ev.oneShot)
      std::erase_if(voices_, [&](const Voice& v) { return v.source == ev.sourceId && !v.oneShot; });
    // Comes after the removal above, so a play that is silent or failed to load still ends the
    // source's previous clip.
    if (!play || !sounds[i] || ev.volume <= 0.0f) continue;
    // At the limit the oldest voice makes room, even if it loops.
    if (static_cast<int>(voices_.size()) >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back(Voice{ev.sourceId, sounds[i], 0, ev.volume, ev.loop, ev.oneShot});
  }
  SDL_UnlockAudioDevice(device_);
}

int SdlAudioOutput::voiceCount() {
  if (device_ == 0) return 0;
  SDL_LockAudioDevice(device_);
  int n = static_cast<int>(voices_.size());
  SDL_UnlockAudioDevice(device_);
  return n;
}

void SdlAudioOutput::callback(void* self, Uint8* stream, int bytes) {
  // SDL counts in bytes: 1024 stereo frames are 8192 bytes, or 2048 floats.
  static_cast<SdlAudioOutput*>(self)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void SdlAudioOutput::mix(float* out, int samples) {
  std::fill(out, out + samples, 0.0f);
  for (Voice& v : voices_) {
    const auto& data = v.sound->samples;
    // A looping voice without samples would index an empty vector below. Clearing its loop flag
    // lets the final erase drop it.
    if (data.empty()) {
      v.position = 0;
      v.loop = false;
      continue;
    }
    for (int i = 0; i < samples; ++i) {
      // The position counts single floats, not frames. A loop of 4 samples fills 10 outputs as 4,
      // 4 and 2, and the next call goes on at position 2.
      if (v.position >= data.size()) {
        if (!v.loop) break;
        v.position = 0;
      }
      out[i] += data[v.position++] * v.volume;
    }
  }
  // Voices simply add up, so two at 0.8 reach 1.6 and are cut to 1.0. Clamping after the sum lets
  // opposite signs cancel first.
  for (int i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.sound->samples.size(); });
}

}  // namespace frontend
