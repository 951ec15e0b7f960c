// Animation writing of the exporter: one stack per animation, one layer per application layer,
// key curves of the exported joints (translation, rotation, scaling), focal length of animated
// cameras, and blendshape weights.
#include "Kestrune/FBX_Export/MyFBXExporter.h"

#include <QString>

#include <vector>

#include "Kestrune/FBX_Export/AnimationInfoClassI.h"
#include "Kestrune/FBX_Export/ExportConversions.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

namespace {

using KeyReader = void (AnimationInfoClassI::*)(void*, unsigned int, unsigned int, float&, float*,
                                                unsigned int*, float*, float*) const;

// Borrowed pointers to the X, Y and Z curves of one transform property, in that order, so that the
// axis number c also indexes the value, code and slope arrays read from the animation table.
struct Curves {
  FbxAnimCurve* axis[3];
};

// Creates what is missing: the curve node of the property on this layer first, then one curve per
// component. Because calling it leaves curves behind even if no key follows, callers check the key
// count before they call.
Curves TransformCurves(FbxPropertyT<FbxDouble3>& property, FbxAnimLayer* layer) {
  property.GetCurveNode(layer, true);
  return {{property.GetCurve(layer, FBXSDK_CURVENODE_COMPONENT_X, true),
           property.GetCurve(layer, FBXSDK_CURVENODE_COMPONENT_Y, true),
           property.GetCurve(layer, FBXSDK_CURVENODE_COMPONENT_Z, true)}};
}

// Key times are in seconds throughout; this is the one place where they become library time.
FbxTime Seconds(float seconds) {
  FbxTime time;
  time.SetSecondDouble(static_cast<double>(seconds));
  return time;
}

// Translation or scaling keys: the table's interpolation and slopes, user tangents.
void WriteTangentKeys(const AnimationInfoClassI& anim, KeyReader read, void* layer, unsigned int joint,
                      unsigned int count, const Curves& curves, float& maxTime) {
  // Every change to a curve's keys sits between KeyModifyBegin and KeyModifyEnd, so each of the
  // three curves must be opened here and closed after the loop.
  for (FbxAnimCurve* curve : curves.axis) curve->KeyModifyBegin();
  for (unsigned int k = 0; k < count; ++k) {
    // Declared inside the loop so that each key starts from zeros; a component that the reader
    // leaves unset does not inherit the previous key's value.
    float time = 0.0f, values[3] = {0, 0, 0}, slopesOut[3] = {0, 0, 0}, slopesNextIn[3] = {0, 0, 0};
    unsigned int codes[3] = {0, 0, 0};
    (anim.*read)(layer, joint, k, time, values, codes, slopesOut, slopesNextIn);
    // The caller's maxTime is shared by all layers, joints and curve kinds, and CreateAnim turns
    // it into the end of the stack's time span.
    if (time > maxTime) maxTime = time;
    const FbxTime at = Seconds(time);
    for (int c = 0; c < 3; ++c) {
      const int index = curves.axis[c]->KeyAdd(at);
      // A key stores its own right slope and the left slope of the key after it, which is why the
      // reader delivers slopesOut and slopesNextIn together. Each axis has its own interpolation:
      // codes {1, 5, 0} give a linear X, a constant Y and a cubic Z.
      curves.axis[c]->KeySet(index, at, values[c],
                             static_cast<FbxAnimCurveDef::EInterpolationType>(
                                 GetFBXInterpolationType(static_cast<int>(codes[c]))),
                             FbxAnimCurveDef::eTangentUser, slopesOut[c], slopesNextIn[c]);
    }
  }
  for (FbxAnimCurve* curve : curves.axis) curve->KeyModifyEnd();
}

}  // namespace

// Entry point for callers that hold a raw handle and table. It returns false before touching the
// scene when the call is refused or the exporter is not usable; otherwise it binds both in a
// temporary and lets the other overload do the writing.
bool MyFBXExporter::CreateAnim(const QString& name, void* animation,
                               const AnimationInfoInterface& animationInfo) {
  CLibraryCall call("CreateAnim");
  if (call.Refused() || !Usable()) return false;
  return CreateAnim(name, AnimationInfoClassI(&animationInfo, animation));
}

// Walks layers, then joints, then meshes, and adds keys to objects that already exist. The nodes
// and meshes maps must therefore be filled first: a joint without a node is skipped, and a mesh
// that CreateMesh has not recorded gets no weight curves. It has no failure path of its own and
// returns true even for an animation without keys.
bool MyFBXExporter::CreateAnim(const QString& name, const AnimationInfoClassI& anim) {
  FbxAnimStack* stack = FbxAnimStack::Create(scene, ConvertQStringToString(name).c_str());
  const unsigned int joints = anim.GetJointCount();
  float maxTime = 0.0f;
  for (int l = 0; l < anim.GetLayerCount(); ++l) {
    void* layerId = anim.GetLayerId(l);
    // The name may be null, in which case the layer is created with an empty name.
    const char* layerName = anim.GetLayerName(layerId);
    FbxAnimLayer* layer = FbxAnimLayer::Create(scene, layerName ? layerName : "");
    // Creating the layer in the scene does not make it part of this animation; it belongs to the
    // stack only once it is added as a member.
    stack->AddMember(layer);
    layer->Mute.Set(anim.GetLayerMutedInfo(layerId));
    layer->Weight.Set(static_cast<double>(anim.GetLayerWeight(layerId)));
    layer->BlendMode.Set(anim.IsAdditiveLayer(layerId) ? FbxAnimLayer::eBlendAdditive
                                                       : FbxAnimLayer::eBlendOverridePassthrough);

    for (unsigned int j = 0; j < joints; ++j) {
      // The joint handle is the key into nodes. A joint that was not exported has no entry, and
      // all its keys on this layer are passed over.
      const auto found = nodes.find(anim.GetJoint(j));
      if (found == nodes.end()) continue;
      FbxNode* node = found->second;

      if (const unsigned int n = anim.GetTranslateKeyCount(layerId, j); n > 0)
        WriteTangentKeys(anim, &AnimationInfoClassI::GetTranslateKeyInfo, layerId, j, n,
                         TransformCurves(node->LclTranslation, layer), maxTime);

      // Rotation has its own loop because the table gives neither codes nor slopes for it, and
      // because each angle has to be made continuous with the one before.
      if (const unsigned int n = anim.GetRotateKeyCount(layerId, j); n > 0) {
        const Curves curves = TransformCurves(node->LclRotation, layer);
        for (FbxAnimCurve* curve : curves.axis) curve->KeyModifyBegin();
        // Holds the last written angles of this joint on this layer. It starts anew for every
        // joint and layer, so the first key is written as it comes.
        float previous[3] = {0, 0, 0};
        for (unsigned int k = 0; k < n; ++k) {
          float time = 0.0f, values[3] = {0, 0, 0};
          anim.GetRotateKeyInfo(layerId, j, k, time, values);
          // Without this step a curve would spin the long way round between two nearly equal
          // poses. After 170, a key of -170 differs by -340 degrees; one turn is added and 190 is
          // written.
          if (k > 0)
            for (int c = 0; c < 3; ++c) CorrectValue(values[c], previous[c]);
          if (time > maxTime) maxTime = time;
          const FbxTime at = Seconds(time);
          for (int c = 0; c < 3; ++c) {
            const int index = curves.axis[c]->KeyAdd(at);
            curves.axis[c]->KeySet(index, at, values[c], FbxAnimCurveDef::eInterpolationCubic,
                                   FbxAnimCurveDef::eTangentAuto, 0.0f, 0.0f);
            // The corrected value is kept, not the raw one, so that turns add up: after 190, a raw
            // -160 is 350 degrees away and becomes 200.
            previous[c] = values[c];
          }
        }
        for (FbxAnimCurve* curve : curves.axis) curve->KeyModifyEnd();
      }

      if (const unsigned int n = anim.GetScaleKeyCount(layerId, j); n > 0)
        WriteTangentKeys(anim, &AnimationInfoClassI::GetScaleKeyInfo, layerId, j, n,
                         TransformCurves(node->LclScaling, layer), maxTime);

      // Null for a node that is not a camera; field-of-view keys of such a joint are not written.
      FbxCamera* camera = node->GetCamera();
      const unsigned int fovKeys = anim.GetFOVKeyCount(layerId, j);
      if (fovKeys > 0 && camera) {
        // The focal length has to be flagged as animatable, and its limits set, before a curve is
        // requested for it.
        camera->FocalLength.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
        camera->FocalLength.SetMinLimit(0.0);
        camera->FocalLength.SetMaxLimit(1000.0);
        camera->FocalLength.GetCurveNode(layer, true);
        FbxAnimCurve* curve = camera->FocalLength.GetCurve(layer, true);
        // Field-of-view angles are vertical angles: the focal length spans the film height.
        camera->SetApertureMode(FbxCamera::eVertical);
        struct FovKey {
          float time, fov, slopeOut, slopeNextIn;
          unsigned int code;
        };
        // All keys are read before any is written, because the slope arriving at the next key has
        // to be converted with that next key's angle.
        std::vector<FovKey> keys(fovKeys);
        for (unsigned int k = 0; k < fovKeys; ++k) {
          FovKey& key = keys[k];
          key = {0.0f, 0.0f, 0.0f, 0.0f, 0};
          anim.GetFOVKeyInfo(layerId, j, k, key.time, key.fov, key.code, key.slopeOut, key.slopeNextIn);
        }
        // The height is the film side that matches the vertical aperture mode set above. Values
        // and slopes must be computed from the same side, or the tangents would not fit the curve.
        const double aperture = camera->GetApertureHeight();
        curve->KeyModifyBegin();
        for (unsigned int k = 0; k < fovKeys; ++k) {
          const FovKey& key = keys[k];
          const float focal = static_cast<float>(camera->ComputeFocalLength(static_cast<double>(key.fov)));
          if (key.time > maxTime) maxTime = key.time;
          // The slopes come in degrees of field of view per second: each is scaled by the focal
          // length's rate of change at the key where it applies (the right slope at this key,
          // the next left slope at the next one).
          const float next = k + 1 < fovKeys ? keys[k + 1].fov : key.fov;
          // The factor is negative, since a wider angle means a shorter focal length. With a focal
          // length of 50 mm at 90 degrees it is -50 / sin(90°) * π / 180, about -0.873 mm per
          // degree, so a slope of 10 degrees per second becomes about -8.73 mm per second.
          const float slopeOut = static_cast<float>(
              key.slopeOut * FocalLengthSlopePerDegree(aperture, static_cast<double>(key.fov)));
          const float slopeNextIn = static_cast<float>(
              key.slopeNextIn * FocalLengthSlopePerDegree(aperture, static_cast<double>(next)));
          const FbxTime at = Seconds(key.time);
          const int index = curve->KeyAdd(at);
          curve->KeySet(index, at, focal,
                        static_cast<FbxAnimCurveDef::EInterpolationType>(
                            GetFBXInterpolationType(static_cast<int>(key.code))),
                        FbxAnimCurveDef::eTangentUser, slopeOut, slopeNextIn);
        }
        curve->KeyModifyEnd();
        // The vertical mode was needed only for the conversion. From here on the camera is driven
        // by its focal length, the property that carries the curve.
        camera->SetApertureMode(FbxCamera::eFocalLength);

        // A target is looked up only for a camera with field-of-view keys on this layer, and it
        // must itself be an exported node. That node is renamed, receives a marker as its
        // attribute and becomes the camera's interest; otherwise the camera keeps no target from
        // here.
        const auto target = nodes.find(anim.GetCameraTarget(j));
        if (target != nodes.end()) {
          FbxMarker* marker = FbxMarker::Create(scene, "Camera Target Marker");
          target->second->SetName("Camera Target");
          target->second->SetNodeAttribute(marker);
          camera->FocusSource.Set(FbxCamera::eFocusSrcCameraInterest);
          node->SetTarget(target->second);
        }
      }
    }

    for (const auto& [mesh, fbxMesh] : meshes) {
      // This call also allocates temporary arrays inside the mesh's source. The channel queries
      // below depend on it, and ClearBlendshapeExportArrays must follow once per mesh, whether or
      // not there were channels.
      const unsigned int channels = mesh.GetBlendshapeChannelsCountAndAllocateExportTempArrays();
      for (unsigned int c = 0; c < channels; ++c) {
        QString channelName;
        const unsigned int shapes = mesh.GetBlendshapeChannelNameAndShapesCount(c, channelName);
        for (unsigned int s = 0; s < shapes; ++s) {
          float* times = nullptr;
          float* values = nullptr;
          // The two arrays come back through the pointers and are released with delete[] below,
          // also when no curve is written; they stay null if the call sets nothing.
          const unsigned int n =
              mesh.GetBlendshapeChannelAnimation(anim.GetInfo(), c, s, layerId, times, values);
          // The curve is requested, and so created, only when there are keys to put in it. Index 0
          // is the single blendshape deformer that ExportBlendshapes adds to a mesh.
          FbxAnimCurve* curve = n > 0 && times && values
                                    ? fbxMesh->GetShapeChannel(0, static_cast<int>(c), layer, true)
                                    : nullptr;
          if (curve) {
            curve->KeyModifyBegin();
            for (unsigned int i = 0; i < n; ++i) {
              if (times[i] > maxTime) maxTime = times[i];
              const FbxTime at = Seconds(times[i]);
              const int index = curve->KeyAdd(at);
              curve->KeySet(index, at, values[i], FbxAnimCurveDef::eInterpolationCubic,
                            FbxAnimCurveDef::eTangentAuto, 0.0f, 0.0f);
            }
            curve->KeyModifyEnd();
          }
          delete[] times;
          delete[] values;
        }
      }
      mesh.ClearBlendshapeExportArrays();
    }
  }
  // The span runs from zero to the latest key of any layer. If one layer ends at 1.5 s and another
  // at 2 s, it is 0 to 2 s; without keys, it has no length.
  stack->SetLocalTimeSpan(FbxTimeSpan(FbxTime(0), Seconds(maxTime)));
  return true;
}
