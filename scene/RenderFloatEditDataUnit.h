#pragma once
// Float edits of lengths shown in the scene's length unit ("m 1.250" for 125 cm): stored in
// centimetres, formatted and parsed with the unit of the current document's scene (the on-scene
// form: of the scene it is bound to). A typed text of another form leaves the value unchanged.
// They show the new unit as soon as the scene's "SizeUnit" changes. Without a scene the plain
// float text is used.

#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"

#include <cstdint>

class CScene;

class CRenderFloatEditDataUnit : public CRenderFloatEditData {
 public:
  using CRenderFloatEditData::CRenderFloatEditData;

  QString FormatText(float x) override;
  void ScanText(float* out) override;
  // Re-reads the text when the unit it shows is no longer the scene's.
  void OnRefresh() override;

 private:
  int32_t _shownUnit = -1;
};

class CRenderFloatEditDataUnitOnScene : public CRenderFloatEditDataOnScene {
 public:
  using CRenderFloatEditDataOnScene::CRenderFloatEditDataOnScene;

  QString FormatText(float x) override;
  void ScanText(float* out) override;
  void OnRefresh() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  int32_t _shownUnit = -1;
};
