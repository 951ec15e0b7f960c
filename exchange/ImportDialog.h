#pragma once

// "FRAME RATE": asks, before an FBX file is imported, whether the scene takes the file's frame
// rate or the file is read at the scene's. Opened by the import's frame-rate check while the
// library keeps the file open; its three buttons start the import at one rate or the other, or
// cancel it. Modal. GUI thread only.

#include "exchange/ExchangeActions.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <QString>

#include <map>

class CRenderButtonText;
class CRenderText;

class CImportDialog : public CGenericDialog {
 public:
  // Names of the window and its controls (texts).
  enum : unsigned {
    TitleText = 284,
    KeepSceneFormat = 285,
    DifferentFormat = 287,
    ConvertText = 288,
    KeepFileFormat = 291,
    CancelCaption = 231,
    // Names of the controls.
    DifferentName = 289,
    ConvertName = 290,
    KeepFileName = 292,
    KeepSceneName = 286,
    CancelName = 283,
  };
  static CDialogReg<CImportDialog> DialogReg;

  explicit CImportDialog(CRenderControl* parent);
  ~CImportDialog() override;

  void RegisterValues(CScene* scene, const QString& fileName, CActionImportFBX::EPostProcess postProcess);
  // Makes the two texts and three buttons for these rates, lays them out and makes the dialog modal.
  void CreateButtons(unsigned sceneFrameRate, unsigned fileFrameRate);
  void OnMenuButtonClicked(unsigned id) override;

  unsigned GetSceneFrameRate() const { return _sceneFrameRate; }
  unsigned GetFileFrameRate() const { return _fileFrameRate; }
  const QString& GetFileName() const { return _fileName; }
  CScene* GetScene() const { return _scene; }

 private:
  void RunImport(unsigned frameRate);
  void Layout();
  QRectangle SizeOf(unsigned id) const;

  unsigned _sceneFrameRate = 0;
  unsigned _fileFrameRate = 0;
  CRenderText* _lastText = nullptr;
  CScene* _scene = nullptr;
  QString _fileName;
  int _postProcess = CActionImportFBX::PostProcessNone;
  std::map<unsigned, QRectangle> _sizes;
};
