#pragma once
// The three caption buttons of the main window (minimise, maximise, close) at the top-right corner:
// stamps drawn in the text colour, in the highlight colour when hovered, the close button on a red
// ground and the other two framed when hovered. The root control carries out their clicks.

#include "ui/buttons/RenderButtonStamp.h"

struct InterfaceTexture;

class CRenderButtonMinimizeMaximizeClose : public CRenderButtonStamp {
 public:
  CRenderButtonMinimizeMaximizeClose(CRenderControl* parent, const CLocalString& name, const QString& image,
                                     bool isClose);
  void Paint() override;

  const bool isClose;

 private:
  InterfaceTexture* _image = nullptr;
};
