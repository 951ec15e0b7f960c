/*
 * Builds a link-styled text that fetches the privacy-policy address once, when the row is made,
 * and opens that stored address each time the left button is released over it. The object and
 * member handed to the constructor are ignored. A change of the address afterwards does not reach
 * a row that already exists.
 */
#include "online/RenderTextPrivacyPolicyHyperlink.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"

namespace {
constexpr int kInterfaceFont = 3;
}  // namespace

CRenderTextPrivacyPolicyHyperlink::CRenderTextPrivacyPolicyHyperlink(CRenderControl* parent,
                                                                     const CLocalString& label, CDataObject*,
                                                                     const CMemberAtomBase&)
    : CRenderText(parent, label, CHostServices::GetFont(kInterfaceFont), CInterfaceDrawEngine::colorText,
                  CInterfaceDrawEngine::colorHighlight, CRenderEngine::RenderTextOffset),
      _address(CWebPages::PrivacyPolicyAddress()) {
  ModifyStyle(StyleTransparent | StyleLink, 0);
}

CRenderTextPrivacyPolicyHyperlink::~CRenderTextPrivacyPolicyHyperlink() = default;

void CRenderTextPrivacyPolicyHyperlink::OnLButtonUp(unsigned, QPoint, unsigned) {
  CWebPages::Open(_address);
}
