// The saved records of the talk scene's pictures: one record per occupied layer, written by
// every change the picture manager makes, so that a save can rebuild the whole picture state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talk/archive_list.h"

namespace LumoGameSDK4th::GameLibrary {

// Layer kinds as stored in a record (not the layer classes' type ids).
enum TalkCgImageKind : int32_t {
  kCgKindImage = 0,
  kCgKindAnime = 1,
  kCgKindAnime2 = 2,
  kCgKindColor = 3,
  kCgKindNoise = 4,
  kCgKindNoiseEx = 5,
  kCgKindScrollX = 6,
  kCgKindScrollY = 7,
  kCgKindSand = 8,
  kCgKindRain = 9,
  kCgKindRainEx = 10,
  kCgKindAura = 11,
  kCgKindZangeki = 12,
  kCgKindMovie = 13,
  kCgKindText = 14,
  kCgKindParticle1 = 15,
  kCgKindEye = 16,
  kCgKindGlasses2 = 17,
  kCgKindBoobAnime = 18,
};

// The set-up of a particle layer; what each number means belongs to the particle layer.
class ParticleInitializeInfo : public ISerialize {
 public:
  static constexpr int kPictureCount = 5;

  ParticleInitializeInfo() = default;
  void Clear() { *this = ParticleInitializeInfo(); }
  void Assign(const ParticleInitializeInfo& other) { *this = other; }
  bool operator==(const ParticleInitializeInfo& other) const;
  void Serialize(IArchive& archive) override;

  std::string pictureNames[kPictureCount];
  float time1 = 0;  // seconds
  float time2 = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;
  float value4 = 0;
  float value5 = 0;
};

class TalkCgImageManagerData : public ISerialize {
 public:
  class GraphicsData : public ISerialize {
   public:
    // The stored size of a record whose strings are all empty.
    static constexpr uint32_t kMinStoredSize = 427;

    GraphicsData();
    void Serialize(IArchive& archive) override;

    uint8_t inUse = 0;
    uint8_t shown = 0;
    int32_t kind = 0;
    int32_t layer = 0;
    std::string fileName;
    // Load parameters of the kinds that have them.
    int32_t animeCount = 0;
    int32_t animeStep = 0;
    uint8_t animeFlag = 0;
    int32_t blendMode = 0;
    uint32_t paramA = 0;  // a colour (ARGB) or a text number
    int32_t paramB = 0;
    int32_t paramC = 0;
    uint32_t paramD = 0;
    int32_t paramE = 0;
    int32_t paramF = 0;
    int32_t reserved1[2] = {};
    int32_t auraNumber = 0;
    float scrollSpeedX = 0;
    float scrollSpeedY = 0;
    int32_t particleKind = 0;
    ParticleInitializeInfo particleInfo;
    int32_t sand[3] = {};
    int32_t rain[3] = {};
    int32_t rainEx[5] = {};
    int32_t slash[3] = {};
    // Current state.
    int32_t position[2] = {};
    int32_t setPosition[2] = {};  // as last given to SetPosition: where a rebuilt layer goes
    int32_t angle = 0;
    int32_t rotationCentre[2] = {};
    float scale[2] = {1.0f, 1.0f};
    int32_t scaleCentre[2] = {};
    int32_t bright = 256;
    float matrix[16];
    uint8_t blurOn = 0;
    int32_t blur = 0;
    int32_t showMotion[2] = {};  // kind, frames
    int32_t hideMotion[2] = {};
    uint8_t waveOn = 0;
    int32_t waveSpeed = 0;
    int32_t wavePitch = 0;
    int32_t waveAmplitude = 0;
    // Motion.
    uint8_t playing = 0;
    uint8_t loop = 0;
    int32_t motionFrame = 0;
    std::string motionText;
    // End state of the motion text.
    int32_t endPosition[2] = {};
    int32_t endBright = 256;
    int32_t endBlur = 0;
    float endScale[2] = {1.0f, 1.0f};
    int32_t endScaleCentre[2] = {};
    int32_t endAngle = 0;
    int32_t endRotationCentre[2] = {};
    int32_t endZ = 0;
    // Never given a value: stored as zeros, ignored when read.
    int32_t reserved2[10] = {};
    int32_t reserved3 = 0;
  };

  TalkCgImageManagerData() = default;
  void Clear() { *this = TalkCgImageManagerData(); }
  void Assign(const TalkCgImageManagerData& other) { *this = other; }
  void Serialize(IArchive& archive) override;

  // The first record of a layer, or null.
  GraphicsData* Find(int32_t layer);
  // Removes the first record of a layer; false when there is none.
  bool Remove(int32_t layer);
  // Appends a record after removing the one its layer had.
  GraphicsData& Add(const GraphicsData& record);

  std::vector<GraphicsData> layers;
  uint8_t shakeOn = 0;
  int32_t shakeKind = 0;
  uint8_t blurOn = 0;
  int32_t blurLevel = 0;
  int32_t shakeStrength = 0;  // 0: the kind's own strength
};

}  // namespace LumoGameSDK4th::GameLibrary
