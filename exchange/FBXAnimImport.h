#pragma once

// The key collectors the FBX library fills while it enumerates a file's animations: per animated
// object, eleven lists of (key time in seconds, value) ordered by time. Nothing in the scene is touched while
// keys arrive; the import callback builds animations from the collectors once the importer is gone.

#include "Kestrune/Kestrune/ExchangeCallbacks.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// The keys of one channel: (time, value) pairs in increasing time, one per time. A file delivers a
// curve's keys in time order, so a key is nearly always appended; one that arrives out of order is
// inserted in its place, and one at a time already held replaces that key's value.
class FBXKeyList {
 public:
  using value_type = std::pair<float, float>;
  using const_iterator = std::vector<value_type>::const_iterator;

  void Set(float time, float value) {
    if (_keys.empty() || _keys.back().first < time) {
      _keys.emplace_back(time, value);
      return;
    }
    const auto at = std::lower_bound(_keys.begin(), _keys.end(), time,
                                     [](const value_type& key, float t) { return key.first < t; });
    if (at != _keys.end() && at->first == time)
      at->second = value;
    else
      _keys.insert(at, value_type(time, value));
  }
  // The value at exactly `time`; throws std::out_of_range when no key is there.
  float at(float time) const {
    const auto found = std::lower_bound(_keys.begin(), _keys.end(), time,
                                        [](const value_type& key, float t) { return key.first < t; });
    if (found == _keys.end() || found->first != time) throw std::out_of_range("no key at this time");
    return found->second;
  }
  bool empty() const { return _keys.empty(); }
  size_t size() const { return _keys.size(); }
  const_iterator begin() const { return _keys.begin(); }
  const_iterator end() const { return _keys.end(); }

 private:
  std::vector<value_type> _keys;
};

class FBXAnimImport : public AnimImport {
 public:
  // The channels of Tracks, in order.
  enum Channel : unsigned {
    TransX,
    TransY,
    TransZ,
    RotX,
    RotY,
    RotZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    ShapeWeight,
    FieldOfView,
    ChannelCount
  };
  using Keys = FBXKeyList;
  struct Tracks {
    std::array<Keys, ChannelCount> channels;
    Keys& operator[](unsigned channel) { return channels[channel]; }
    const Keys& operator[](unsigned channel) const { return channels[channel]; }
  };
  // Ordered by object identity.
  using TrackMap = std::map<void*, Tracks>;

  // Scale factors closer to 0 than this are pushed out to it, keeping their sign: a zero scale
  // would make the object's matrix singular and a mirrored object would lose its mirroring.
  static constexpr float MinScale = 0.001f;

  explicit FBXAnimImport(const QString& name = QString()) : _name(name) {}
  FBXAnimImport(const FBXAnimImport&) = default;
  FBXAnimImport& operator=(const FBXAnimImport&) = default;
  // A move takes the keys without copying them (a vector of collectors growing moves them all).
  FBXAnimImport(FBXAnimImport&&) = default;
  FBXAnimImport& operator=(FBXAnimImport&&) = default;
  ~FBXAnimImport() = default;

  void AddTransKeyX(void* node, double seconds, float value) override { Store(node, TransX, seconds, value); }
  void AddTransKeyY(void* node, double seconds, float value) override { Store(node, TransY, seconds, value); }
  void AddTransKeyZ(void* node, double seconds, float value) override { Store(node, TransZ, seconds, value); }
  void AddRotationKeyX(void* node, double seconds, float value) override {
    Store(node, RotX, seconds, value);
  }
  void AddRotationKeyY(void* node, double seconds, float value) override {
    Store(node, RotY, seconds, value);
  }
  void AddRotationKeyZ(void* node, double seconds, float value) override {
    Store(node, RotZ, seconds, value);
  }
  void AddScaleKeyX(void* node, double seconds, float value) override {
    Store(node, ScaleX, seconds, SafeScale(value));
  }
  void AddScaleKeyY(void* node, double seconds, float value) override {
    Store(node, ScaleY, seconds, SafeScale(value));
  }
  void AddScaleKeyZ(void* node, double seconds, float value) override {
    Store(node, ScaleZ, seconds, SafeScale(value));
  }
  // Weights arrive in percent and are kept as fractions.
  void AddShapeWeightKey(void* controller, double seconds, float weight) override {
    Store(controller, ShapeWeight, seconds, weight * 0.01f);
  }
  void AddFOVKey(void* camera, double seconds, float fieldOfView) override {
    Store(camera, FieldOfView, seconds, fieldOfView);
  }
  void SetOpacity(float opacity) override { _opacity = opacity; }
  void SetAdditive() override { _additive = true; }

  static float SafeScale(float value);

  const QString& GetName() const { return _name; }
  void SetName(const QString& name) { _name = name; }
  float GetOpacity() const { return _opacity; }
  bool IsAdditive() const { return _additive; }
  void SetAdditive(bool additive) { _additive = additive; }
  const TrackMap& GetTracks() const { return _tracks; }
  // Whoever changes the map may move or erase the last key's tracks: the shortcut to them is
  // forgotten.
  TrackMap& GetTracks() {
    _last = LastTracks();
    return _tracks;
  }
  bool HasKeys() const { return !_tracks.empty(); }

 private:
  // The tracks of the object the last key went to. The library hands out a node's keys one after
  // another, so nearly every key finds its tracks here instead of searching the map. A copy starts
  // without it: it would point into the other collector's map.
  struct LastTracks {
    void* object = nullptr;
    Tracks* tracks = nullptr;
    LastTracks() = default;
    LastTracks(const LastTracks&) {}
    LastTracks& operator=(const LastTracks&) {
      object = nullptr;
      tracks = nullptr;
      return *this;
    }
  };

  void Store(void* object, unsigned channel, double seconds, float value) {
    if (!_last.tracks || _last.object != object) {
      _last.tracks = &_tracks[object];
      _last.object = object;
    }
    (*_last.tracks)[channel].Set(static_cast<float>(seconds), value);
  }

  QString _name;
  TrackMap _tracks;
  LastTracks _last;
  float _opacity = 1.f;
  bool _additive = false;
};

// An animation read with its layers apart: one collector per layer, in the order they came.
struct FBXAnimLayeredAnimImport {
  QString name;
  std::vector<FBXAnimImport> layers;
};

namespace fbxanim {

// The frame a key time falls on at frame length `frameLength` (seconds): the nearest frame, a time
// halfway between two frames going to the later one; negative times round the same way.
int32_t FrameOfTime(float seconds, float frameLength);

}  // namespace fbxanim
