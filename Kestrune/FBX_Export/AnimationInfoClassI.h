/*
 * Lets the animation writer query an application's animation through ordinary method calls instead
 * of passing the handle to function pointers each time. Callers go from a layer index to a layer
 * id, and from there ask for a key count per joint before reading keys by index. Results come back
 * through references and arrays that the caller provides. There is no checking or caching, so
 * indices must stay below the counts and every call reaches the application.
 */
#pragma once

// An animation handle of the application bound to its animation query table. Each operation
// forwards to the table entry of its name with the handle. The table's IsBaked entry has no
// operation: the writer writes whatever keys the table reports. A plain value: it owns nothing.
#include "Kestrune/Kestrune/ExchangeTables.h"

class AnimationInfoClassI {
 public:
  // Both pointers are borrowed and must outlive this object and its copies. The table is
  // dereferenced without a null check in every query.
  AnimationInfoClassI(const AnimationInfoInterface* table, void* handle) : mTable(table), mHandle(handle) {}

  int GetLayerCount() const { return mTable->GetLayerCount(mHandle); }
  // The id returned here, not the index, is what all the other layer queries expect.
  void* GetLayerId(int index) const { return mTable->GetLayerId(mHandle, index); }
  const char* GetLayerName(void* layer) const { return mTable->GetLayerName(mHandle, layer); }
  float GetLayerWeight(void* layer) const { return mTable->GetLayerWeight(mHandle, layer); }
  bool GetLayerMutedInfo(void* layer) const { return mTable->GetLayerMutedInfo(mHandle, layer); }
  bool IsAdditiveLayer(void* layer) const { return mTable->IsAdditiveLayer(mHandle, layer); }
  unsigned int GetTranslateKeyCount(void* layer, unsigned int joint) const {
    return mTable->GetTranslateKeyCount(mHandle, layer, joint);
  }
  // The caller supplies arrays of three, one element per axis. The signature has to match
  // GetScaleKeyInfo exactly, since the writer passes either one through the same member pointer
  // type.
  void GetTranslateKeyInfo(void* layer, unsigned int joint, unsigned int key, float& time, float* values,
                           unsigned int* codes, float* slopesOut, float* slopesNextIn) const {
    mTable->GetTranslateKeyInfo(mHandle, layer, joint, key, time, values, codes, slopesOut, slopesNextIn);
  }
  unsigned int GetRotateKeyCount(void* layer, unsigned int joint) const {
    return mTable->GetRotateKeyCount(mHandle, layer, joint);
  }
  void GetRotateKeyInfo(void* layer, unsigned int joint, unsigned int key, float& time, float* values) const {
    mTable->GetRotateKeyInfo(mHandle, layer, joint, key, time, values);
  }
  unsigned int GetScaleKeyCount(void* layer, unsigned int joint) const {
    return mTable->GetScaleKeyCount(mHandle, layer, joint);
  }
  void GetScaleKeyInfo(void* layer, unsigned int joint, unsigned int key, float& time, float* values,
                       unsigned int* codes, float* slopesOut, float* slopesNextIn) const {
    mTable->GetScaleKeyInfo(mHandle, layer, joint, key, time, values, codes, slopesOut, slopesNextIn);
  }
  unsigned int GetJointCount() const { return mTable->GetJointCount(mHandle); }
  void* GetJoint(unsigned int index) const { return mTable->GetJoint(mHandle, index); }
  void* GetCameraTarget(unsigned int joint) const { return mTable->GetCameraTarget(mHandle, joint); }
  unsigned int GetFOVKeyCount(void* layer, unsigned int joint) const {
    return mTable->GetFOVKeyCount(mHandle, layer, joint);
  }
  void GetFOVKeyInfo(void* layer, unsigned int joint, unsigned int key, float& time, float& fov,
                     unsigned int& code, float& slopeOut, float& slopeNextIn) const {
    mTable->GetFOVKeyInfo(mHandle, layer, joint, key, time, fov, code, slopeOut, slopeNextIn);
  }

  // The bare handle, for queries that belong to another table, such as a mesh's blendshape
  // animation.
  void* GetInfo() const { return mHandle; }

 private:
  const AnimationInfoInterface* mTable;
  void* mHandle;
};
