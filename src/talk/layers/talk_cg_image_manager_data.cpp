/*
 * Moves the picture records and the screen-wide shake and blur settings to or from an archive, and
 * keeps the list of records by layer number. One Serialize body serves both saving and loading, so
 * the sequence of Transfer calls is itself the stored format. The top level transfers the list
 * first; each record then transfers its own fields and, inside them, its particle set-up. Lookups
 * scan the list from the front, and Add replaces a layer's record through Remove.
 */
#include "talk/layers/talk_cg_image_manager_data.h"

#include <algorithm>

namespace LumoGameSDK4th::GameLibrary {

namespace {
// Words the program never gives a value: stored as zeros, and what a file holds is ignored.
template <size_t N>
void TransferReserved(IArchive& archive) {
  // Writing sends these zeros; reading fills this local array, which is then dropped, so the
  // reserved members of a record stay untouched either way.
  int32_t zeros[N] = {};
  TransferArray(archive, zeros);
}
}  // namespace

// Names are compared slot by slot, so the same pictures in another order count as different. The
// floats must match exactly.
bool ParticleInitializeInfo::operator==(const ParticleInitializeInfo& other) const {
  return std::equal(std::begin(pictureNames), std::end(pictureNames), std::begin(other.pictureNames)) &&
         time1 == other.time1 && time2 == other.time2 && value1 == other.value1 && value2 == other.value2 &&
         value3 == other.value3 && value4 == other.value4 && value5 == other.value5;
}

void ParticleInitializeInfo::Serialize(IArchive& archive) {
  for (std::string& name : pictureNames) archive.Transfer(name);
  archive.Transfer(time1);
  archive.Transfer(time2);
  archive.Transfer(value1);
  archive.Transfer(value2);
  archive.Transfer(value3);
  archive.Transfer(value4);
  archive.Transfer(value5);
}

TalkCgImageManagerData::GraphicsData::GraphicsData() {
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so a new record starts with the
  // identity.
  for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// The stored order differs from the order of the fields and is binding.
void TalkCgImageManagerData::GraphicsData::Serialize(IArchive& archive) {
  TransferReserved<10>(archive);
  archive.Transfer(inUse);
  archive.Transfer(shown);
  // Layer goes before kind, the reverse of their declaration. Both are 32-bit, so swapping these
  // lines would exchange the values of existing saves without changing the record's size.
  archive.Transfer(layer);
  archive.Transfer(kind);
  archive.Transfer(fileName);
  archive.Transfer(animeCount);
  archive.Transfer(animeStep);
  archive.Transfer(animeFlag);
  archive.Transfer(blendMode);
  archive.Transfer(paramA);
  archive.Transfer(paramB);
  archive.Transfer(paramC);
  archive.Transfer(paramD);
  archive.Transfer(paramE);
  archive.Transfer(paramF);
  TransferReserved<2>(archive);
  archive.Transfer(auraNumber);
  archive.Transfer(scrollSpeedX);
  archive.Transfer(scrollSpeedY);
  archive.Transfer(particleKind);
  archive.Transfer(particleInfo);
  TransferArray(archive, matrix);
  TransferArray(archive, sand);
  TransferArray(archive, rain);
  TransferArray(archive, rainEx);
  TransferArray(archive, position);
  archive.Transfer(angle);
  TransferArray(archive, rotationCentre);
  TransferArray(archive, scale);
  TransferArray(archive, scaleCentre);
  archive.Transfer(bright);
  archive.Transfer(blurOn);
  archive.Transfer(blur);
  TransferArray(archive, showMotion);
  TransferArray(archive, hideMotion);
  archive.Transfer(waveOn);
  archive.Transfer(waveSpeed);
  archive.Transfer(wavePitch);
  archive.Transfer(waveAmplitude);
  archive.Transfer(playing);
  archive.Transfer(loop);
  archive.Transfer(motionFrame);
  archive.Transfer(motionText);
  TransferArray(archive, endPosition);
  archive.Transfer(endBright);
  archive.Transfer(endBlur);
  TransferArray(archive, endScale);
  TransferArray(archive, endScaleCentre);
  archive.Transfer(endAngle);
  TransferArray(archive, endRotationCentre);
  TransferArray(archive, slash);
  TransferArray(archive, setPosition);
  TransferReserved<1>(archive);
  archive.Transfer(endZ);
}

void TalkCgImageManagerData::Serialize(IArchive& archive) {
  // The minimum size must follow any change to the record's fields: the fixed ones take 399 bytes,
  // and 4 for each of its seven strings gives 427.
  TransferList(archive, layers, GraphicsData::kMinStoredSize, CountForm::kSigned,
               [&archive](GraphicsData& record) { archive.Transfer(record); });
  archive.Transfer(shakeOn);
  archive.Transfer(shakeKind);
  archive.Transfer(blurOn);
  archive.Transfer(blurLevel);
  archive.Transfer(shakeStrength);
}

// The pointer goes into the vector, so adding or removing a record can invalidate it.
TalkCgImageManagerData::GraphicsData* TalkCgImageManagerData::Find(int32_t layer) {
  for (GraphicsData& record : layers)
    if (record.layer == layer) return &record;
  return nullptr;
}

bool TalkCgImageManagerData::Remove(int32_t layer) {
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    if (it->layer == layer) {
      layers.erase(it);
      return true;
    }
  }
  return false;
}

TalkCgImageManagerData::GraphicsData& TalkCgImageManagerData::Add(const GraphicsData& record) {
  // The replaced record moves to the end: with layers 1, 2, 3, adding 2 gives 1, 3, 2. The
  // argument must not refer to an element of this list, since the erase shifts elements before the
  // copy is made.
  Remove(record.layer);
  layers.push_back(record);
  return layers.back();
}

}  // namespace LumoGameSDK4th::GameLibrary
