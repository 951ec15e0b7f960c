#pragma once

// A document holding a scene, without the workspace: the scene and character tests build their
// objects in it, close undo steps, save it to bytes and load bytes back.

#include "objectmodel/DataObject.h"
#include "objectmodel/ValueTypes.h"
#include "tests/support/NamedObject.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimStackSpaceSwitching;
class CAnimTrackMRS;
class CAnimTrackSpaceSwitching;
class CCharacter;
class CJoint;
class CFileObject;
class CObject3D;
class CScene;

namespace scenetest {

class SceneFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new document with a scene (its parent) in it.
  CScene* NewScene();
  // Makes the document holding `scene` (the fixture's scene when null) the workspace's current
  // document, as activating its tab does: the dialog manager then shows that scene.
  void MakeCurrent(CScene* scene = nullptr);
  // A new object of class T named `name` under `parent`, through the undoable reparent.
  template <class T>
  static T* Make(const QString& name, CDataObject* parent) {
    return pomtest::MakeNamed<T>(name, parent);
  }
  template <class T>
  static T* Make(const char* name, CDataObject* parent) {
    return pomtest::MakeNamed<T>(name, parent);
  }
  // A character named `name` under the scene.
  CCharacter* NewCharacter(const char* name, CScene* scene = nullptr);
  // A joint named `name` under `parent` whose reference pose is `pose`, or the translation by
  // `offset`.
  static CJoint* Joint(const char* name, CDataObject* parent, const Mat4f& pose);
  static CJoint* Joint(const char* name, CDataObject* parent, const Vec3f& offset);
  // A new keyed layer of `animation` whose time array holds `times` (ascending, the last closing
  // the layer), with a move/rotate/scale track for each of `objects`.
  static CAnimStack* NewKeyedLayer(CAnimation* animation, const std::vector<int32_t>& times,
                                   const std::vector<CObject3D*>& objects);
  // A space-switching layer, as older documents keep, added at the bottom of `animation`'s layers
  // with entries at `times` (the last closing it), looping or not.
  static CAnimStackSpaceSwitching* NewSwitchLayer(CAnimation* animation, const std::vector<int32_t>& times,
                                                  bool loop);
  // A track of `stack` switching `target`: key i names spaces[i], or no space past the list.
  static CAnimTrackSpaceSwitching* NewSwitchTrack(CAnimStack* stack, CObject3D* target,
                                                  const std::vector<CObject3D*>& spaces);
  // The object's move/rotate/scale track in `stack`, or null.
  static CAnimTrackMRS* TrackIn(const CAnimStack* stack, const CObject3D* object);
  // Closes the open undo step under `name`.
  static void Finalize(const char* name = "Edit");
  static void Undo(CDataObject* object);
  static void Redo(CDataObject* object);
  // The document saved to bytes (empty on failure).
  QByteArray SaveBytes(CScene* scene = nullptr);
  // A new document loaded from `bytes` and settled as the workspace does; its scene, or null.
  CScene* LoadBytes(const QByteArray& bytes);
  // Loading `bytes` must fail with an error holding `message`, leaving the open document as it was.
  void ExpectLoadFails(const QByteArray& bytes, const QString& message);

  CScene* _scene = nullptr;

 private:
  std::vector<CFileObject*> _documents;
  QTemporaryDir _folder;
};

// A scene fixture whose tests read, write or evaluate move/rotate/scale keys: the suite completes
// the registrations and builds the key channel adapters once, and frees the adapters after its
// last test.
class SceneKeysFixture : public SceneFixture {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};

}  // namespace scenetest
