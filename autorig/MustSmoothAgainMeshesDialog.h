#pragma once
// The modal "RIGID AND SMOOTH MODIFIED" window of the auto-rigger's second step, opened when the
// artist edited both the rigid and the smooth weights: "Rigid" recomputes the smooth weights from
// the rigid ones before mirroring, "Smooth" mirrors the current smooth weights. Either answer runs
// the second stage and closes the window; it has no close button.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CCharacter;
class CMesh;

class CMustSmoothAgainMeshesDialog : public CGenericDialog {
 public:
  enum : unsigned {
    TitleText = 130,
    FirstLineText = 131,
    SecondLineText = 132,
    ThirdLineText = 133,
    RigidText = 134,
    SmoothText = 135,
  };
  static CDialogReg<CMustSmoothAgainMeshesDialog> DialogReg;

  explicit CMustSmoothAgainMeshesDialog(CRenderControl* parent);
  // The generic initialisation, then the window makes itself modal.
  void Init() override;
  void OnResize() override;
  // "Rigid" and "Smooth" run the second stage (from the rigid weights or not) on the stored meshes
  // and character, then destroy the window; other ids go to the base dialog.
  void OnMenuButtonClicked(unsigned id) override;

  // The meshes and the character the answer works on (copies kept by the window).
  void SetTargets(const std::vector<CMesh*>& meshes, const CCharacter* character);
  const std::vector<CMesh*>& GetMeshes() const { return _meshes; }
  const CCharacter* GetCharacter() const { return _character; }

 private:
  std::vector<CMesh*> _meshes;
  const CCharacter* _character = nullptr;
};
