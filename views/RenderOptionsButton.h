#pragma once
// The view-options button in the bottom-left corner of the main GL control and its pop-up menu:
// the shading modes and the decorations of the focused view's camera, the four view layouts, the
// heads-up interface and the preferences window. Every button of the menu runs its registered
// command through the action manager (one log line each), and shows pushed while the state it
// toggles is on. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonBitmap.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/ContextMenu.h"

#include <cstdint>

class CCameraBase;
class CScene;
class CUserActionInfoBase;

class CRenderOptionsButton : public CRenderButtonBitmap {
 public:
  static constexpr unsigned NameText = 143;
  // Text identifiers of the menu's rows and text entries.
  enum : unsigned {
    RowShading = 904,
    RowDecorationsJoints = 891,
    RowDecorationsDisplay = 893,
    RowLayouts = 900,
    EntryHideUI = 908,
    EntryShortcuts = 925,
    EntryPreferences = 880,
  };
  // The menu's entry words, ended by 0.
  static const unsigned MenuEntries[];

  // Half the size of its images, at the bottom-left corner of the host's client rectangle.
  explicit CRenderOptionsButton(CRenderControl* parent);
  ~CRenderOptionsButton() override;

  // The press opens the menu over the button; a press while the menu is open only closes it.
  bool OnClicked(QPoint point) override;
  // Pushed (its active image) while its menu is open.
  bool IsPushed() override { return _menuOpen; }
  void OnMainWindowResize(QRectangle const& client) override;

  // The menu's choices, and its going (index and id 0xFFFFFFFF).
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData);

  bool IsMenuOpen() const { return _menuOpen; }
  // The open menu, or null.
  CContextMenu* GetMenu() const { return _menu; }

 private:
  class CMenuCallback;

  bool _menuOpen = false;
  CContextMenu* _menu = nullptr;
  CMenuCallback* _callback = nullptr;
};

// The options menu: the rows of shading, decoration and layout buttons, the "Hide UI" entry wired
// to the heads-up command, and the menu centred in a fixed width.
class CRenderOptionsMenu : public CContextMenu {
 public:
  // `button` is the options button the menu opens from; the entries start below it.
  CRenderOptionsMenu(CContextMenuCallbackBase* callback, CRenderControl* button);

  CRenderControl* CreateEntryControls(unsigned id, int y, int& width, std::vector<CRenderControl*>& controls,
                                      int& spacing) override;
  void WireEntryButton(unsigned id, CRenderButtonTextInContextMenu* button) override;
  void Init() override;

  // The command a text entry is wired to: the heads-up toggle and the view-camera commands; null
  // for any other entry.
  static const CUserActionInfoBase* WiredAction(unsigned id);

 private:
  bool _centred = false;
};

// A shading or decoration button of the menu: pushed while its bit of the camera's "RenderFlags"
// is set; the camera is the one focused when the menu opened. A press runs its command.
class CRenderSettingsShadingToggle : public CRenderButtonStampBox, public CRefOwner {
 public:
  CRenderSettingsShadingToggle(CRenderControl* parent, unsigned textId, const QString& image,
                               CCameraBase* camera, uint32_t flag, const CUserActionInfoBase& command);

  bool IsPushed() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  uint32_t GetFlag() const { return _flag; }
  CCameraBase* GetCamera() const { return _camera.Get(); }

 protected:
  bool FlagSet();

 private:
  CReference<CCameraBase> _camera;
  uint32_t _flag;
};

// Pushed while its bit is clear (the unlit bit: the button shows lighting on).
class CRenderSettingsShadingToggleInversed : public CRenderSettingsShadingToggle {
 public:
  using CRenderSettingsShadingToggle::CRenderSettingsShadingToggle;
  bool IsPushed() override;
};

// A decoration button (joints, hidden bones, pivots, skinning, blendshape zones, grid).
class CRenderSettingsCharacterButton : public CRenderSettingsShadingToggle {
 public:
  using CRenderSettingsShadingToggle::CRenderSettingsShadingToggle;
};

// A layout button: pushed, in the highlight colour, while the current scene shows its layout; a
// completed press switches to it and closes the menu. Its two images come from the pattern with
// "%1" filled with "" (normal) and "_Act" (pushed).
class CRenderSettingsLayoutButton : public CRenderButtonStamp, public CRefOwner {
 public:
  CRenderSettingsLayoutButton(CRenderControl* parent, unsigned textId, const QString& pattern, uint8_t layout,
                              CScene* scene);

  // The normal and pushed image names of a pattern.
  static QString NormalImage(const QString& pattern);
  static QString PushedImage(const QString& pattern);

  bool IsPushed() override;
  bool GetDrawColor(RGBAi& colour) override;
  // The layout command of its index, for the tooltip's shortcut; null above the four layouts.
  const CUserActionInfoBase* GetRelatedShortcuttableAction() override;
  void OnDrop(bool over) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  uint8_t GetLayout() const { return _layout; }

 private:
  CReference<CScene> _scene;
  uint8_t _layout;
};
