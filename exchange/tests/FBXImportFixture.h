#pragma once

// An empty document scene (its default character in `_default`, its selection manager made) and the
// FBX import command run on it, with look-ups of what the import brought in.

#include "app/actions/ParamList.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ExchangeActions.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

class FBXImportFixture : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _default = scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    // The scene's selection manager, which the import's selection makes on first use.
    CSelectionManager::Get(_scene);
    CloseSetUpStep();
  }
  // Imports the file at `path` with the frame rate `rate` (0: the file's own).
  void Import(const QString& path, unsigned rate = 0) {
    Run(CActionImportFBX::ActionInfo,
        CParamList(4, new CParameterDirect<CScene*>(_scene), new CParameterDirect<QString>(path),
                   new CParameterDirect<unsigned>(rate), new CParameterDirect<int>(0)));
    CLogProgressManager::Get()->Flush();
  }
  void Undo() { CUndoRedoManager::Get()->Undo(_document); }
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    _scene->GetChildrenOfKindRec(found);
    return found;
  }
  // The first object of class T below the scene named `name`, or null.
  template <class T>
  T* Named(const QString& name) const {
    for (T* object : All<T>())
      if (object->GetName().GetName() == name) return object;
    return nullptr;
  }

  CCharacter* _default = nullptr;
  CScene* _scene = nullptr;
};
