#pragma once

#include "ui/controls/RenderText.h"

#include <QString>

class CDataObject;
class CMemberAtomBase;

// The "Read privacy policy online" row of the data-protection page: a clickable text that opens
// the privacy-policy page in the desktop's browser. Its bound member is never read or written.
class CRenderTextPrivacyPolicyHyperlink : public CRenderText {
 public:
  CRenderTextPrivacyPolicyHyperlink(CRenderControl* parent, const CLocalString& label, CDataObject* object,
                                    const CMemberAtomBase& member);
  ~CRenderTextPrivacyPolicyHyperlink() override;

  // Opens the address; the click is not passed on to the parent.
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;

  const QString& GetAddress() const { return _address; }

 private:
  QString _address;
};
