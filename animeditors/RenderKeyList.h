#pragma once

#include "ui/core/RenderControl.h"

class CRenderingFont;
struct InterfaceTexture;

// The Stacker's key list. For now it holds what the layers draw their key cells with: the key
// font and the mark pictures, the extreme sign "Stack_Key_Sign.png" sized to the key font's line
// height plus `StackerKeyTopOffset`, and the breakdown sign "Stack_Breakdown_Sign.png" and the
// space-switch sign "Stack_SpSw_Sign.png" at the same scale. GUI thread only.
class CRenderKeyList : public CRenderControl {
 public:
  explicit CRenderKeyList(CRenderControl* parent);

  // The pictures (owned by the interface draw engine); null without a render engine or when the
  // image is missing.
  InterfaceTexture* GetKeySign() const { return _keySign; }
  InterfaceTexture* GetBreakdownSign() const { return _breakdownSign; }
  InterfaceTexture* GetSpaceSwitchSign() const { return _spaceSwitchSign; }
  // The font of the key labels: the host's interface text font, null before the host made it.
  static CRenderingFont* GetKeyFont();

 private:
  InterfaceTexture* _keySign = nullptr;
  InterfaceTexture* _breakdownSign = nullptr;
  InterfaceTexture* _spaceSwitchSign = nullptr;
};
