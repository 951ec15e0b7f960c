// The upgrade steps of older documents' rig controllers: the first-generation IK controllers that
// documents up to -1.3.6.4 hold are erased (their keys cannot be read), and the first-generation
// reverse feet of documents older than 1.2.0.0 become second-generation ones. The conversion of
// every controller into its present counterpart (older than 19.3.1.0) follows them.

#include "legacyrig/LegacyRigUpgrade.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "legacyrig/LegacyIKController.h"
#include "legacyrig/LegacyReverseFoot.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Character.h"

#include <vector>

namespace {

// The flag exists so that its initialiser runs before main and registers the step. Nothing calls
// the step by name here, and the order constant, not the place in this file, decides when it runs.
const bool s_oldIKRegistered =
    CFileObject::RegisterUpgradeStep(CFileObject::UpgradeOrderOldIKControllers, &EraseOldIKControllers);
// Right after the conversion of the controllers and tracks.
const bool s_watchersRegistered = CFileObject::RegisterUpgradeStep(
    CFileObject::UpgradeOrderControllersAndTracksV2000 + 50, &TouchWatchersAfterConversion);
const bool s_firstReverseFeetRegistered = CFileObject::RegisterUpgradeStep(
    CFileObject::UpgradeOrderFirstReverseFootControllers, &TranslateFirstGenerationReverseFeet);

// The whole list is gathered before the callers change the tree, so no walk is under way while
// objects are erased. Callers test each entry for null, since erasing one object can take others
// in the list with it.
template <class T>
CReferenceArray<T> CollectWeakly(const CDataObject& root) {
  std::vector<T*> found;
  root.GetChildrenOfKindRec(found);
  CReferenceArray<T> weak;
  for (T* object : found) weak.Append(object);
  return weak;
}

}  // namespace

void EraseOldIKControllers(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(-1, 3, 6, 5)) return;
  const CReferenceArray<CIKController> controllers = CollectWeakly<CIKController>(document);
  if (controllers.GetCount() == 0) return;
  CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(OldIKKeysText)),
                                             CLogProgressManager::LogWarning, true);
  // Erase acts on the object and not on the list, so the indices stay valid during the loop.
  for (size_t i = 0; i < controllers.GetCount(); ++i)
    if (CIKController* controller = controllers.GetAt(i)) controller->Erase();
}

void TranslateFirstGenerationReverseFeet(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(1, 2, 0, 0)) return;
  const CReferenceArray<CReverseFootController> old = CollectWeakly<CReverseFootController>(document);
  CReferenceArray<CCharacter> characters;
  for (size_t i = 0; i < old.GetCount(); ++i) {
    CReverseFootController* controller = old.GetAt(i);
    if (!controller) continue;
    // The character is looked up while the old controller still stands below it. Each is noted
    // once, even when it holds two feet.
    CCharacter* character = CCharacter::FindCharacter(controller);
    if (character && characters.IndexOf(character) < 0) characters.Append(character);
    TranslateFirstGenerationReverseFoot(*controller);
  }
  // Erasing waits until every foot has been translated, because a translation reads the matrices,
  // names and tracks of the old controller. A foot whose translation gave null is erased as well.
  for (size_t i = 0; i < old.GetCount(); ++i)
    if (CReverseFootController* controller = old.GetAt(i)) controller->Erase();
  // Renumbering comes last, when the new controllers exist and the old ones are gone, so the
  // indices count just what remains.
  for (size_t i = 0; i < characters.GetCount(); ++i)
    if (CCharacter* character = characters.GetAt(i)) character->UpdateControllerIndices();
}

void TouchWatchersAfterConversion(CFileObject& document) {
  if (!document.VersionNumberIsStrictlyPreviousTo(19, 3, 1, 0)) return;
  std::vector<CCharacter*> characters;
  document.GetChildrenOfKindRec(characters);
  for (const CCharacter* character : characters) {
    const CReferenceArray<CObject3D>& controllers = character->GetControllers();
    // The loop only marks the member as out of date; no watcher is computed here.
    for (size_t i = 0; i < controllers.GetCount(); ++i)
      if (CObject3D* object = controllers.GetAt(i)) object->InvalidateMember(CObject3D::__Watchers);
  }
}
