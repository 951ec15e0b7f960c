#pragma once

#include "app/preferences/IntEditBounds.h"
#include "app/preferences/PreferenceNode.h"
#include "app/preferences/PreferredPaths.h"

#include <cstdint>

// The preference node of the "General preferences" page (order key 2): start-up windows, update
// checks, autosave interval, undo depth, view navigation options and the last folders of the file
// commands.
class CGeneralPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CGeneralPreferences)

 public:
  // Camera rotation and zoom pivot on the most recently selected 3D object.
  static CMemberStructAtom<bool> __RotateAroundSelection;
  // Play-mode switch of the time bar (0 or 1); with 1 playback runs on without an end frame.
  static CMemberStructAtom<uint8_t> __PlayAnimMode;
  static CMemberStructAtom<bool> __SkipWelcomeWindow;
  // The update message box stays hidden while the server's version is not newer than the one
  // recorded below when this flag last changed.
  static CMemberStructAtom<bool> __SkipUpdateWindow;
  static CMemberStructAtom<int32_t> __ServerYearVersionNumberWhenUserCheckedSkipUpdateWindow;
  static CMemberStructAtom<int32_t> __ServerPackageVersionNumberWhenUserCheckedSkipUpdateWindow;
  static CMemberStructAtom<int32_t> __ServerMinorVersionNumberWhenUserCheckedSkipUpdateWindow;
  static CMemberStructAtom<bool> __AutoCheckUpdates;
  // Autosave interval in minutes; 0 runs no autosave timer.
  static CMemberStructAtom<uint32_t> __AutoSaveTime;
  static CMemberStructAtom<CPreferredPaths> __PreferredPaths;
  // First-use counter: start-up sets it to 1 when it is below 1.
  static CMemberStructAtom<int32_t> __PomeliaUsageWitness;
  // Most undo steps kept per document.
  static CMemberStructAtom<uint32_t> __UndoStackMaxSize;
  static CMemberStructAtom<bool> __SkipUserDataConsentMsgBox;
  // A right-button drag zooms the 3D view the other way.
  static CMemberStructAtom<bool> __ReverseRMBZoomView;
  // In the animation context the delete command removes keys of the time bar instead of objects.
  static CMemberStructAtom<bool> __SupprButtonDeletekeyInAnimMode;
  // A click on empty space of a 3D view deselects all controllers.
  static CMemberStructAtom<bool> __DeselectByClickingEmptySpace;

  // The ranges of the page's two integer edits; values written by other means are stored as given.
  static constexpr CRenderIntEditDataParam<uint32_t> AutoSaveTimeEditParam{0, 1000, 0};
  static constexpr CRenderIntEditDataParam<uint32_t> UndoStackMaxSizeEditParam{10, 1000, 0};

  CGeneralPreferences();
  ~CGeneralPreferences() override;

  // SkipUpdateWindow: asks the update server ("Updates/VersionTextAddress") for its version and
  // records it (unchanged when the request fails).
  // AutoSaveTime: hands the new interval to the GL host. Other members: nothing.
  void OnMemberChanged(const CAtom& name, CChunk* oldValue) override;

  bool GetRotateAroundSelection() const { return _rotateAroundSelection; }
  uint8_t GetPlayAnimMode() const { return _playAnimMode; }
  bool GetSkipWelcomeWindow() const { return _skipWelcomeWindow; }
  bool GetSkipUpdateWindow() const { return _skipUpdateWindow; }
  int32_t GetServerYearVersion() const { return _serverYear; }
  int32_t GetServerPackageVersion() const { return _serverPackage; }
  int32_t GetServerMinorVersion() const { return _serverMinor; }
  bool GetAutoCheckUpdates() const { return _autoCheckUpdates; }
  uint32_t GetAutoSaveTime() const { return _autoSaveTime; }
  const CPreferredPaths& GetPreferredPaths() const { return _preferredPaths; }
  int32_t GetPomeliaUsageWitness() const { return _pomeliaUsageWitness; }
  uint32_t GetUndoStackMaxSize() const { return _undoStackMaxSize; }
  bool GetSkipUserDataConsentMsgBox() const { return _skipUserDataConsentMsgBox; }
  bool GetReverseRMBZoomView() const { return _reverseRMBZoomView; }
  bool GetSupprButtonDeletekeyInAnimMode() const { return _supprButtonDeletekeyInAnimMode; }
  bool GetDeselectByClickingEmptySpace() const { return _deselectByClickingEmptySpace; }

 private:
  bool _rotateAroundSelection = true;
  uint8_t _playAnimMode = 0;
  bool _skipWelcomeWindow = false;
  bool _skipUpdateWindow = false;
  int32_t _serverYear = 0;
  int32_t _serverPackage = 0;
  int32_t _serverMinor = 0;
  bool _autoCheckUpdates = true;
  uint32_t _autoSaveTime = 10;
  CPreferredPaths _preferredPaths;
  int32_t _pomeliaUsageWitness = 0;
  uint32_t _undoStackMaxSize = 100;
  bool _skipUserDataConsentMsgBox = false;
  bool _reverseRMBZoomView = false;
  bool _supprButtonDeletekeyInAnimMode = true;
  bool _deselectByClickingEmptySpace = true;
};
