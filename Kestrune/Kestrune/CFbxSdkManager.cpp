/*
 * Keeps at most one FBX manager alive, made on demand and destroyed when its last user leaves, on
 * an explicit release or at unload. Get builds it through a replaceable factory, AddUser and
 * RemoveUser count the holds on it, and Release ends it whatever the count. A later Get then makes
 * a new one under the next generation number. Two static tables pair FBX property names with byte
 * offsets, so that a loop can reach the members of MaterialPhongInfo.
 */
#include "Kestrune/Kestrune/CFbxSdkManager.h"

#include <cstdio>

#include "Kestrune/Kestrune/ExchangeTypes.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

CFbxSdkManager* CFbxSdkManager::_Instance = nullptr;
// Release leaves this number alone: the first manager is 1 and the one made after a release is 2,
// so a remembered 1 no longer matches.
unsigned int CFbxSdkManager::_Generation = 0;

namespace {

CFbxSdkManager::ManagerFactory g_factory = nullptr;

// Releases a manager still alive when the library is unloaded.
struct ManagerReleaseAtUnload {
  // After an earlier Release the instance is null, and deleting null does nothing.
  ~ManagerReleaseAtUnload() { CFbxSdkManager::Release(); }
} g_releaseAtUnload;

}  // namespace

CFbxSdkManager* CFbxSdkManager::Get() {
  if (_Instance) return _Instance;
  fbxsdk::FbxManager* manager = g_factory ? g_factory() : fbxsdk::FbxManager::Create();
  if (!manager) {
    // A library must not end its host process: the caller sees the failure as a failed import.
    std::printf("Error: Unable to create FBX Manager!\n");
    return nullptr;
  }
  std::printf("Autodesk FBX SDK version %s\n", fbxsdk::FbxManager::GetVersion(true));
  _Instance = new CFbxSdkManager(manager);
  // Reached only once a manager exists, so a failed attempt uses up no number.
  ++_Generation;
  return _Instance;
}

CFbxSdkManager* CFbxSdkManager::GetOrNot() {
  return _Instance;
}

void CFbxSdkManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CFbxSdkManager::RemoveUser() {
  if (!_Instance) return;
  // With two holds, the first call leaves 1 and the manager lives on; the second reaches 0 and
  // destroys it.
  if (_Instance->mUsers > 0) --_Instance->mUsers;
  if (_Instance->mUsers == 0) Release();
}

CFbxSdkManager::~CFbxSdkManager() {
  if (mManager) mManager->Destroy();
}

void CFbxSdkManager::SetManagerFactory(ManagerFactory factory) {
  // Takes effect at the next creation; a manager already alive stays in use.
  g_factory = factory;
}

// The tables are built on first use from the layer's property name constants, so they never
// depend on the order in which static objects are initialised.
const MaterialPropertyRow* CFbxSdkManager::GetPropertyMatchLambert() {
  using M = fbxsdk::FbxSurfaceMaterial;
  // The flag decides where the texture pointer lies: 16 bytes past the offset for a colour
  // (ambient: 8, texture at 24), 8 bytes past it for a factor (ambientFactor: 248, texture at
  // 256).
  static const MaterialPropertyRow rows[] = {
      {M::sAmbient, offsetof(MaterialPhongInfo, ambient), true},
      {M::sDiffuse, offsetof(MaterialPhongInfo, diffuse), true},
      {M::sEmissive, offsetof(MaterialPhongInfo, emissive), true},
      {M::sTransparentColor, offsetof(MaterialPhongInfo, transparentColor), true},
      {M::sNormalMap, offsetof(MaterialPhongInfo, normalMap), true},
      {M::sBump, offsetof(MaterialPhongInfo, bump), true},
      {M::sDisplacementColor, offsetof(MaterialPhongInfo, displacementColor), true},
      {M::sVectorDisplacementColor, offsetof(MaterialPhongInfo, vectorDisplacementColor), true},
      {M::sAmbientFactor, offsetof(MaterialPhongInfo, ambientFactor), false},
      {M::sDiffuseFactor, offsetof(MaterialPhongInfo, diffuseFactor), false},
      {M::sEmissiveFactor, offsetof(MaterialPhongInfo, emissiveFactor), false},
      {M::sTransparencyFactor, offsetof(MaterialPhongInfo, transparencyFactor), false},
      {M::sBumpFactor, offsetof(MaterialPhongInfo, bumpFactor), false},
      {M::sDisplacementFactor, offsetof(MaterialPhongInfo, displacementFactor), false},
      {M::sVectorDisplacementFactor, offsetof(MaterialPhongInfo, vectorDisplacementFactor), false},
  };
  // GetPropertyMatchLambertSize repeats this count, so a new row means changing both numbers.
  static_assert(sizeof(rows) / sizeof(rows[0]) == 15, "15 Lambert rows");
  return rows;
}

int CFbxSdkManager::GetPropertyMatchLambertSize() {
  return 15;
}

const MaterialPropertyRow* CFbxSdkManager::GetPropertyMatchPhong() {
  using M = fbxsdk::FbxSurfaceMaterial;
  // Holds only what Phong adds to Lambert, so a Phong material needs both tables.
  static const MaterialPropertyRow rows[] = {
      {M::sSpecular, offsetof(MaterialPhongInfo, specular), true},
      {M::sReflection, offsetof(MaterialPhongInfo, reflection), true},
      {M::sSpecularFactor, offsetof(MaterialPhongInfo, specularFactor), false},
      {M::sShininess, offsetof(MaterialPhongInfo, shininess), false},
      {M::sReflectionFactor, offsetof(MaterialPhongInfo, reflectionFactor), false},
  };
  static_assert(sizeof(rows) / sizeof(rows[0]) == 5, "5 Phong rows");
  return rows;
}

int CFbxSdkManager::GetPropertyMatchPhongSize() {
  return 5;
}
