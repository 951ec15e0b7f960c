/*
 * Builds the documents that scene tests work on, fills them with characters, joints and animation
 * layers, and turns them into bytes and back. Each scene sits under its own file document;
 * NewScene and LoadBytes put these documents in one list, which TearDown destroys before it
 * releases the workspace. Where a scene argument is null, the scene made in SetUp is used.
 * NewScene and LoadBytes finalize their own work, while the other builders leave that to the test.
 * The keys fixture adds setup and release of shared key data around a whole suite.
 */
#include "scene/tests/SceneTestSupport.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "animation/AnimStackSpaceSwitching.h"
#include "legacy/AnimTrackSpaceSwitching.h"
#include "legacy/KeySpaceSwitching.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/SmartStructReg.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/TransformMatrixAccess.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <QFile>

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <stdexcept>

namespace scenetest {

// Runs once before the first test of a suite, so the content registrations are finalized before
// SetUp creates any object.
void SceneFixture::SetUpTestSuite() {
  CDataObjectContentRegManager::FinalizeAll();
}

void SceneFixture::SetUp() {
  _scene = NewScene();
}

void SceneFixture::TearDown() {
  // The scenes are not destroyed one by one: each was created or loaded under a document in this
  // list.
  for (CFileObject* document : _documents) document->Destroy();
  _documents.clear();
  pomtest::ReleaseWorkspace();
}

CScene* SceneFixture::NewScene() {
  CFileObject* document = CFileObject::Create_();
  _documents.push_back(document);
  CScene* scene = CScene::Create_();
  scene->SetParent(document);
  Finalize("New");
  return scene;
}

// The workspace activates files, not scenes, hence the step up to the file root. A failed ASSERT
// leaves only this helper; the calling test goes on.
void SceneFixture::MakeCurrent(CScene* scene) {
  CFileObject* document = (scene ? scene : _scene)->GetFileRoot<CFileObject>();
  ASSERT_NE(document, nullptr);
  CWorkspaceManager::Get()->ActivateFile(document);
}

CCharacter* SceneFixture::NewCharacter(const char* name, CScene* scene) {
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QString::fromUtf8(name)));
  character->SetParent(scene ? scene : _scene);
  return character;
}

CJoint* SceneFixture::Joint(const char* name, CDataObject* parent, const Mat4f& pose) {
  CJoint* joint = Make<CJoint>(name, parent);
  // The caller owns the access object and has to delete it. The check is an EXPECT because an
  // ASSERT cannot return from a function that yields a value; deleting a null pointer is harmless.
  TransformMatrixAccessBase* access = joint->GetRefPoseEditMatrixAccess();
  EXPECT_NE(access, nullptr);
  if (access) access->SetMatrix(pose);
  delete access;
  return joint;
}

CJoint* SceneFixture::Joint(const char* name, CDataObject* parent, const Vec3f& offset) {
  return Joint(name, parent, glm::translate(Mat4f(1.f), offset));
}

CAnimStack* SceneFixture::NewKeyedLayer(CAnimation* animation, const std::vector<int32_t>& times,
                                        const std::vector<CObject3D*>& objects) {
  CAnimStack* stack = nullptr;
  int index = 0;
  // The stack comes back through the first argument, which is null until this call.
  CAnimStack::CreateMRSStack(stack, index, animation);
  stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
  for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
  for (CObject3D* object : objects) CAnimTrackMRS::Create_()->SetupAdditionalInfo(stack, object);
  return stack;
}

CAnimStackSpaceSwitching* SceneFixture::NewSwitchLayer(CAnimation* animation,
                                                       const std::vector<int32_t>& times, bool loop) {
  auto* stack = CAnimStackSpaceSwitching::Create_();
  // The present number of stacks serves as the index, so with two stacks already there the new one
  // gets 2, the next after the last.
  CAnimStack::PostCreate(animation, stack, static_cast<uint32_t>(animation->GetStackList().GetCount()), 0,
                         QStringLiteral("Switch"));
  stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
  for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
  // The loop flag is passed either in the first argument or in the second, so both values of
  // `loop` are stated explicitly and neither relies on the stack's initial flags.
  stack->ModifyFlags(loop ? uint32_t(CAnimStack::FlagLoop) : 0u, loop ? 0u : uint32_t(CAnimStack::FlagLoop));
  return stack;
}

CAnimTrackSpaceSwitching* SceneFixture::NewSwitchTrack(CAnimStack* stack, CObject3D* target,
                                                       const std::vector<CObject3D*>& spaces) {
  auto* track = CAnimTrackSpaceSwitching::Create_();
  track->ChangeTarget(target);
  track->SetParent(stack);
  // The list is read only after the track has its stack as parent, and its size is not set here.
  // The loop fills the keys it finds: with three keys and one space, key 0 gets that space and
  // keys 1 and 2 get null. Surplus spaces are ignored.
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
  for (size_t i = 0; i < keys.Array().size(); ++i) {
    auto* key = static_cast<CKeySpaceSwitchingAnim*>(CKeySpaceSwitchingAnim::SmartStructReg()->CreateValue());
    key->SetSpace(i < spaces.size() ? spaces[i] : nullptr);
    key->SetTrackSpaceSwitching(track);
    keys.Array()[i].Reset(key);
  }
  return track;
}

CAnimTrackMRS* SceneFixture::TrackIn(const CAnimStack* stack, const CObject3D* object) {
  // A track of another kind, such as a space switching one, gives null.
  return dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
}

// One manager serves all documents. Rules applied on finalizing, such as the even grid size, have
// taken effect when this returns.
void SceneFixture::Finalize(const char* name) {
  CUndoRedoManager::Get()->FinalizeAction(CAtom(name), 0);
}

// Any object of the document will do, since the undo manager is asked by file root.
void SceneFixture::Undo(CDataObject* object) {
  CDataObject* document = object->GetFileRootObject();
  ASSERT_TRUE(CUndoRedoManager::Get()->CanUndo(document));
  CUndoRedoManager::Get()->Undo(document);
}

void SceneFixture::Redo(CDataObject* object) {
  CDataObject* document = object->GetFileRootObject();
  ASSERT_TRUE(CUndoRedoManager::Get()->CanRedo(document));
  CUndoRedoManager::Get()->Redo(document);
}

// Each call writes the same file in the fixture's folder, replacing the previous save, and reads
// it back at once. An empty array means that saving or opening failed.
QByteArray SceneFixture::SaveBytes(CScene* scene) {
  CFileObject* document = (scene ? scene : _scene)->GetFileRoot<CFileObject>();
  const QString path = _folder.filePath(QStringLiteral("scene.pom"));
  if (!document->Save(path, nullptr, false, true)) return QByteArray();
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CScene* SceneFixture::LoadBytes(const QByteArray& bytes) {
  CFileObject* document = CFileObject::Create_();
  // Listed before loading, so that TearDown also destroys a document whose load throws.
  _documents.push_back(document);
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(bytes.size()));
  if (!bytes.isEmpty()) std::memcpy(stream.GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
  // Reading has to start at the first byte, with the stream switched from writing to reading.
  stream.SetPosition(0);
  stream.SetWriting(false);
  document->Load(stream, nullptr);
  document->NotifyFileLoaded();
  // The result is null when the document's first child is not a scene, so tests check it before
  // use.
  CScene* scene = scenedocument::AsScene(document->GetFirstChild());
  if (scene) scenedocument::SettleLoadedScene(scene);
  Finalize("Load");
  return scene;
}

// The open scene is saved before and after the attempt; equal bytes show that the failed load did
// not alter it. Only a std::runtime_error whose text contains `message` passes.
void SceneFixture::ExpectLoadFails(const QByteArray& bytes, const QString& message) {
  const QByteArray open = SaveBytes();
  try {
    LoadBytes(bytes);
    ADD_FAILURE() << "the damaged document loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(QString::fromStdString(error.what()).contains(message)) << error.what();
  }
  EXPECT_EQ(SaveBytes(), open);
}

// Static functions are hidden, not overridden, so the base version must be called by name. The
// release below runs in the reverse order.
void SceneKeysFixture::SetUpTestSuite() {
  SceneFixture::SetUpTestSuite();
  CMRSKey::BuildAdaptersList();
}

void SceneKeysFixture::TearDownTestSuite() {
  CMRSKeyStaticsManager::Release();
  SceneFixture::TearDownTestSuite();
}

}  // namespace scenetest
