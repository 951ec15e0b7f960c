// The undo histories follow the general preference "UndoStackMaxSize".
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "objectmodel/UndoRedoStack.h"

#include <gtest/gtest.h>

namespace {

// Renames one folder twelve times under a limit of 10, then once more under a limit of 20, and
// counts the steps left in the document's history. The folder is attached while undo is suspended,
// so only renames are counted.
TEST(UndoStackLimit, HistoriesKeepThePreferredNumberOfSteps) {
  CDataObjectContentRegManager::FinalizeAll();
  CPreferences::Release();
  EXPECT_EQ(CUndoRedoManager::GetUndoStackMaxSize(), CUndoRedoManager::DefaultUndoStackMaxSize);

  CGeneralPreferences* general = CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
  SetMemberValue(general, CGeneralPreferences::__UndoStackMaxSize, 10u);
  CFileObject* document = CFileObject::Create_();
  CDummy* folder = CDummy::Create_();
  document->SetUndoSuspended(true);
  folder->SetParent(document);
  document->SetUndoSuspended(false);
  for (int i = 0; i < 12; ++i) {
    folder->SetName(CAtom(QStringLiteral("Folder %1").arg(i)));
    // Closes the step, so that each rename counts as one.
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Rename"), 0);
  }
  EXPECT_EQ(CUndoRedoManager::Get()->GetStack(document)->GetStepCount(), 10u);

  // Read anew at every trim: a larger limit lets the history grow again.
  SetMemberValue(general, CGeneralPreferences::__UndoStackMaxSize, 20u);
  folder->SetName(CAtom("Last"));
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Rename"), 0);
  // The ten steps kept plus the new one make 11, not 13: raising the limit does not bring back the
  // two oldest steps, which were already dropped.
  EXPECT_EQ(CUndoRedoManager::Get()->GetStack(document)->GetStepCount(), 11u);
  document->Destroy();
  CPreferences::Release();
}

}  // namespace
