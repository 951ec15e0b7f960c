/*
 * Builds a modal prompt about two frame rates and turns the clicked button into an import action
 * or a cancellation. RegisterValues has to store the scene, file and post-processing before a
 * click, because RunImport reads them from the members. CreateButtons then makes the controls,
 * records their natural sizes and has Layout place them from that record. Clicks arrive in
 * OnMenuButtonClicked under the control names given at creation.
 */
#include "exchange/ImportDialog.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "exchange/FBXImportCallback.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"

#include <algorithm>

CDialogReg<CImportDialog> CImportDialog::DialogReg(nullptr, 0);

namespace {

// The ordinary interface text.
constexpr int kFont = 3;
constexpr int kMargin = 16;
constexpr int kGap = 8;

}  // namespace

// Sets up only the frame; the controls wait for CreateButtons because their captions contain the
// rates.
CImportDialog::CImportDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ResizeWindow(CRenderEngine::ImportWindowWidth, CRenderEngine::ImportWindowHeigth);
  ModifyDialogStyle(0, DialogFoldable);
}

CImportDialog::~CImportDialog() = default;

void CImportDialog::RegisterValues(CScene* scene, const QString& fileName,
                                   CActionImportFBX::EPostProcess postProcess) {
  _scene = scene;
  _fileName = fileName;
  _postProcess = postProcess;
}

void CImportDialog::CreateButtons(unsigned sceneFrameRate, unsigned fileFrameRate) {
  _sceneFrameRate = sceneFrameRate;
  _fileFrameRate = fileFrameRate;
  // Each arg call fills the lowest-numbered placeholder left, so the scene's rate goes in first
  // and the file's second.
  const QString different = QString(CLocalString(DifferentFormat)).arg(sceneFrameRate).arg(fileFrameRate);
  for (const auto& [name, text] :
       {std::pair<unsigned, QString>(DifferentName, different),
        std::pair<unsigned, QString>(ConvertName, QString(CLocalString(ConvertText)))}) {
    _lastText = new CRenderText(this, name, text, CHostServices::GetFont(kFont),
                                CInterfaceDrawEngine::colorText, CRenderEngine::RenderTextOffset);
    _lastText->ModifyStyle(CRenderText::StyleTransparent, 0);
  }
  new CRenderButtonText(this, KeepFileName, QString(CLocalString(KeepFileFormat)).arg(fileFrameRate));
  new CRenderButtonText(this, KeepSceneName, QString(CLocalString(KeepSceneFormat)).arg(sceneFrameRate));
  new CRenderButtonText(this, CancelName, QString(CLocalString(CancelCaption)));
  // The controls' own sizes, which the dialog's placement pass below does not know.
  _sizes.clear();
  for (CRenderControl* child : GetChildren()) _sizes[child->GetName().GetId()] = child->GetLocalRect();
  // Layout follows Init so that its positions are the ones that remain.
  Init();
  Layout();
  SetModal();
}

// The texts from the top, centred; the three buttons in a column at the bottom, as wide as the
// widest.
void CImportDialog::Layout() {
  // Restores the size that the positions below are computed from.
  ResizeWindow(CRenderEngine::ImportWindowWidth, CRenderEngine::ImportWindowHeigth);
  const int width = CRenderEngine::ImportWindowWidth;
  const int height = CRenderEngine::ImportWindowHeigth;
  int y = CRenderEngine::ControlWindowClosedHeight + kMargin;
  for (unsigned id : {unsigned(DifferentName), unsigned(ConvertName)}) {
    CRenderControl* text = GetChild(id);
    if (!text) continue;
    const QRectangle r = SizeOf(id);
    // In a window 300 wide, a text of 290 is cut to 268 and starts at x = 16.
    const int w = std::min(r.Width(), width - 2 * kMargin);
    text->ResizeWindow(w, r.Height());
    text->MoveWindow((width - w) / 2, y);
    y += r.Height() + kGap;
  }
  const unsigned buttons[] = {KeepFileName, KeepSceneName, CancelName};
  int buttonWidth = 0;
  int buttonHeight = 0;
  for (unsigned id : buttons) {
    buttonWidth = std::max(buttonWidth, SizeOf(id).Width());
    buttonHeight = std::max(buttonHeight, SizeOf(id).Height());
  }
  // Pads the widest caption by a margin on both sides but stays inside the window: at width 300, a
  // widest button of 120 gives 152.
  buttonWidth = std::min(buttonWidth + 2 * kMargin, width - 2 * kMargin);
  // Counts up from the bottom edge. With height 200 and buttons 24 high, the tops are 96, 128 and
  // 160, and the last one ends at 184, one margin above the edge.
  int by = height - kMargin - 3 * buttonHeight - 2 * kGap;
  for (unsigned id : buttons)
    if (CRenderControl* button = GetChild(id)) {
      button->ResizeWindow(buttonWidth, buttonHeight);
      button->MoveWindow((width - buttonWidth) / 2, by);
      by += buttonHeight + kGap;
    }
}

// An unrecorded name yields a default rectangle instead of adding an entry.
QRectangle CImportDialog::SizeOf(unsigned id) const {
  const auto it = _sizes.find(id);
  return it == _sizes.end() ? QRectangle() : it->second;
}

// The count of 4 must match the parameters that follow. A `frameRate` of 0 is what the keep-scene
// button passes.
void CImportDialog::RunImport(unsigned frameRate) {
  CUserActionManager::Get()->ExecuteAction(
      CActionImportFBX::ActionInfo,
      CParamList(4, new CParameterDirect<CScene*>(_scene), new CParameterDirect<QString>(_fileName),
                 new CParameterDirect<unsigned>(frameRate), new CParameterDirect<int>(_postProcess)),
      nullptr);
}

void CImportDialog::OnMenuButtonClicked(unsigned id) {
  switch (id) {
    // Only cancelling releases these two; the import buttons leave them in place.
    case CancelName:
      // The check left the file open in the library and the import's callback alive.
      DeleteImporter();
      CFBXImportCallback::EraseCallBackInstance();
      DestroyWindow();
      break;
    // The import is started before the window is destroyed, as RunImport reads the dialog's
    // members.
    case KeepSceneName:
      RunImport(0);
      DestroyWindow();
      break;
    case KeepFileName:
      RunImport(_fileFrameRate);
      DestroyWindow();
      break;
    default:
      CGenericDialog::OnMenuButtonClicked(id);
      break;
  }
}
