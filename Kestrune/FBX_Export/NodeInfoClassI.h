#pragma once

// A node handle of the application bound to its node query table. Each operation forwards to the
// table entry of its name with the handle; GetTranslation, GetRotation, GetScale and
// DeleteCurrentMRSKey take no handle (they read the key that ComputeMRSKey made current). A plain
// value: it owns nothing.
#include "Kestrune/Kestrune/ExchangeTables.h"

class NodeInfoClassI {
 public:
  NodeInfoClassI(const NodeInfoInterface* table, void* handle) : mTable(table), mHandle(handle) {}

  const char* GetName() const { return mTable->GetName(mHandle); }
  void ComputeMRSKey() const { mTable->ComputeMRSKey(mHandle); }
  void GetTranslation(Vector4& v) const { mTable->GetTranslation(v); }
  void GetRotation(Vector4& v) const { mTable->GetRotation(v); }
  void GetScale(Vector4& v) const { mTable->GetScale(v); }
  void DeleteCurrentMRSKey() const { mTable->DeleteCurrentMRSKey(); }
  void* GetParent() const { return mTable->GetParent(mHandle); }
  unsigned int GetChildrenCount() const { return mTable->GetChildrenCount(mHandle); }
  void* GetChild(unsigned int index) const { return mTable->GetChild(mHandle, index); }
  int GetType() const { return mTable->GetType(mHandle); }
  int GetInheritTransformType() const { return mTable->GetInheritTransformType(mHandle); }
  float GetNearClipPlane() const { return mTable->GetNearPlane(mHandle); }
  float GetFarClipPlane() const { return mTable->GetFarPlane(mHandle); }

  void* GetInfo() const { return mHandle; }

 private:
  const NodeInfoInterface* mTable;
  void* mHandle;
};
