#pragma once

#include "objectmodel/DataObject.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The first node of the preferences document (CPreferences), named "Preferences": the recently
// used documents, the frame rate of new scenes and, below it, the saved dialog positions. A plain
// data object, not a preference node: it has no order key and no page in the preferences window.
class CMainPreferences : public CDataObject {
  POM_DATA_OBJECT(CMainPreferences)

 public:
  // Most recent first, at most MaxRecentFiles entries.
  static CMemberArrayStructAtom<QString> __RecentFiles;
  // Frames per second given to every new scene; the scene writes its rate here when it changes.
  static CMemberStructAtom<int32_t> __DefaultFramerate;
  // Stored and read with the node; nothing else uses it.
  static CMemberStructAtom<std::wstring> __DummyString;

  static constexpr size_t MaxRecentFiles = 10;

  CMainPreferences();
  ~CMainPreferences() override;

  // Documents written before 19.4.6.0 stored the default frame rate as an index into the scene's
  // frame-rate table of that time; it becomes the rate itself here.
  void OnFileLoaded() override;

  const std::vector<QString>& GetRecentFiles() const { return _recentFiles; }
  int32_t GetDefaultFramerate() const { return _defaultFramerate; }

  // Puts `path` at the front of `list`: every entry equal to it (case-sensitive) is removed first,
  // and the entries after the tenth are dropped.
  static void InsertRecentFile(std::vector<QString>& list, const QString& path);
  // The frame rate that an old document's index stood for (24, 25, 30, 50, 60, 100 for 0 to 5);
  // an index outside the table gives the default rate 60.
  static int32_t FrameRateFromOldIndex(int32_t index);

 private:
  std::vector<QString> _recentFiles;
  int32_t _defaultFramerate = 60;
  std::wstring _dummyString;
};
