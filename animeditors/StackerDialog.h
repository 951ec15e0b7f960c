#pragma once

#include "ui/dialogs/GenericDialog.h"

class CRenderButtonStampBox;
struct InterfaceTexture;

// The Stacker window. For now it holds the create-key and delete-key buttons (which run
// "StackerCreateKey" and "StackerDeleteKey", enabled as those can run) and the frame
// pictures the layers give them: "Base_Stac.png" (keyed layers, and the look without a current
// layer) and "Base_Stac_Audio.png" (audio layers), both at the resources scale. The current layer
// sets the buttons' picture and tooltips (CAnimStack::StackerDialogUpdateButtons) whenever the
// window updates its buttons, at every paint. GUI thread only.
class CStackerDialog : public CGenericDialog {
 public:
  explicit CStackerDialog(CRenderControl* parent);

  CRenderButtonStampBox* GetCreateButton() const { return _createButton; }
  CRenderButtonStampBox* GetDeleteButton() const { return _deleteButton; }
  // The pictures (owned by the interface draw engine); null without a render engine or image.
  InterfaceTexture* GetDefaultButtonImage() const { return _defaultImage; }
  InterfaceTexture* GetAudioButtonImage() const { return _audioImage; }

  // The dialog manager's current layer sets both buttons; without one they take the default
  // picture and the tooltips "Create Key: ..." (679) and "Delete Key: ..." (682).
  void UpdateButtons();
  void Paint() override;

 private:
  CRenderButtonStampBox* _createButton = nullptr;
  CRenderButtonStampBox* _deleteButton = nullptr;
  InterfaceTexture* _defaultImage = nullptr;
  InterfaceTexture* _audioImage = nullptr;
};
