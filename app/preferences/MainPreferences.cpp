/*
 * Registers the main preferences object, converts the frame rate of older files after loading, and
 * maintains the recent file list. The list and frame-rate helpers work on their arguments alone,
 * apart from the constant rate table.
 */
#include "app/preferences/MainPreferences.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"

#include <algorithm>
#include <iterator>

POM_DATA_OBJECT_CLASS(CMainPreferences, CDataObject, "Preferences", 0, "");
POM_MEMBER(CMainPreferences, RecentFiles, _recentFiles, 0);
POM_MEMBER(CMainPreferences, DefaultFramerate, _defaultFramerate, 0);
POM_MEMBER(CMainPreferences, DummyString, _dummyString, 0);

namespace {

// The scene's frame-rate table of the versions that stored an index into it.
constexpr int32_t kOldFrameRates[] = {24, 25, 30, 50, 60, 100};
constexpr int32_t kDefaultFramerate = 60;

}  // namespace

CMainPreferences::CMainPreferences() {
  SetName(CAtom("Preferences"));
}

CMainPreferences::~CMainPreferences() = default;

void CMainPreferences::OnFileLoaded() {
  CDataObject::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  // The version test keeps real rates from being read as indices: a stored 30 would lie outside
  // the table and turn into 60.
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(19, 4, 6, 0)) return;
  DoUpdateMemberValue(__DefaultFramerate);
  SetMemberValue(this, __DefaultFramerate, FrameRateFromOldIndex(_defaultFramerate));
}

// Moves a known path to the front instead of listing it twice: b put into a, b, c gives b, a, c.
// The comparison is case-sensitive, and the cut drops entries from the old end.
void CMainPreferences::InsertRecentFile(std::vector<QString>& list, const QString& path) {
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
  list.insert(list.begin(), path);
  if (list.size() > MaxRecentFiles) list.resize(MaxRecentFiles);
}

int32_t CMainPreferences::FrameRateFromOldIndex(int32_t index) {
  // Index 1 gives 25 and index 4 gives 60; a negative index, or 6 and above, falls back to 60.
  if (index < 0 || index >= static_cast<int32_t>(std::size(kOldFrameRates))) return kDefaultFramerate;
  return kOldFrameRates[index];
}
