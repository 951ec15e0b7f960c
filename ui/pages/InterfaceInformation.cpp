/*
 * Collects page descriptions in one registry while static objects are built, hands them to their
 * classes later, and turns a description into labels and controls on demand. Building goes row by
 * row: the label and control are created first, their sizes go through PlaceRow, and the result
 * moves them and yields the height of the next row. Descriptions own their factories and leave the
 * registry when destroyed.
 */
#include "ui/pages/InterfaceInformation.h"

#include "objectmodel/DataObjectRegBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControl.h"
#include "ui/controls/RenderText.h"

#include <algorithm>

namespace propertypage {

RowPlacement PlaceRow(const RowInput& row) {
  const int left = CRenderEngine::InterfaceInformationTextLeftOffset;
  RowPlacement out;
  int y = row.y;
  int d = row.controlHeight;
  if (row.flags & CInterfaceInformation::NoLabel) {
    out.controlX = left;
    out.controlY = y;
  } else if (row.flags & CInterfaceInformation::LabelAbove) {
    const int offset = CRenderEngine::InterfaceInformationTextAboveHeightOffset;
    d = row.labelHeight + row.controlHeight + offset;
    out.labelX = left;
    out.labelY = y + offset;
    out.controlX = left;
    // This equals y + offset + label height + gap, so the control sits under its label.
    out.controlY = y + d - row.controlHeight + CRenderEngine::InterfaceInformationTextAboveHeightGap;
  } else {
    // The taller of the two sets the row height and both are centred in it: at y 100, a label 16
    // high and a control 20 high give label 102, control 100 and next row 121.
    d = std::max(row.controlHeight, row.labelHeight);
    out.labelX = left;
    out.labelY = y + d / 2 - row.labelHeight / 2;
    // A control that does not fit beside its label takes the next row.
    if (row.labelWidth + row.controlWidth + CRenderEngine::InterfaceInformationCarriageReturnCriterion >
        row.parentWidth)
      y += d;
    // Right-aligned, with the margin the label has on the left. If the control of the example
    // above wraps, y is now 120, so it lands at 120 and the next row at 141, while the label stays
    // at 102.
    out.controlX = row.parentWidth - row.controlWidth - left;
    out.controlY = y + d / 2 - row.controlHeight / 2;
  }
  if (row.flags & CInterfaceInformation::FillLeftover) {
    out.controlWidth = row.parentWidth - CRenderEngine::InterfaceInformationOccupyLeftoverSpaceWidthLeft;
    out.controlHeight =
        row.parentHeight - out.controlY - CRenderEngine::InterfaceInformationOccupyLeftoverSpaceHeightLeft;
    // Such a row is meant to be the last; a following one starts below the grown control.
    out.nextY = out.controlY + out.controlHeight + 1;
  } else {
    out.nextY = y + d + 1;
  }
  return out;
}

}  // namespace propertypage

// The function is stored uncalled, so a description can be built before its class is registered.
CInterfaceInformation::CInterfaceInformation(CDataObjectRegBase* (*classReg)()) {
  IntInfoList().emplace_back(classReg, this);
}

CInterfaceInformation::~CInterfaceInformation() {
  for (Entry& entry : _entries) delete entry.factory;
  auto& list = IntInfoList();
  list.erase(
      std::remove_if(list.begin(), list.end(), [this](const Registration& r) { return r.second == this; }),
      list.end());
}

void CInterfaceInformation::Add(CLocalString label, const CMemberAtomBase& member,
                                CControlFactoryBase* factory, unsigned flags) {
  _entries.push_back(Entry{label, &member, factory, flags});
}

// A local static exists before the first description enters it, whichever source file is
// initialised first, and it outlives the static descriptions.
std::vector<CInterfaceInformation::Registration>& CInterfaceInformation::IntInfoList() {
  static std::vector<Registration> sIntInfoList;
  return sIntInfoList;
}

void CInterfaceInformation::InitInterfaceInformation() {
  // A class function that returns null is skipped.
  for (const Registration& registration : IntInfoList())
    if (CDataObjectRegBase* classReg = registration.first())
      classReg->SetInterfaceInformation(registration.second);
}

int CInterfaceInformation::CreateControls(CRenderControl* parent, CDataObject* object, int y) const {
  const QRectangle parentRect = parent->GetLocalRect();
  for (const Entry& entry : _entries) {
    CRenderText* label = nullptr;
    if (!(entry.flags & NoLabel)) {
      label = new CRenderText(parent, entry.label, CHostServices::GetFont(3), CInterfaceDrawEngine::colorText,
                              CInterfaceDrawEngine::colorHighlight, CRenderEngine::RenderTextOffset);
      label->ModifyStyle(CRenderText::StyleTransparent, 0);
    }
    CRenderControl* control = entry.factory->Create(parent, entry.label, object, *entry.member);
    propertypage::RowInput row;
    row.y = y;
    row.flags = entry.flags;
    if (label) {
      row.labelWidth = label->GetLocalRect().Width();
      row.labelHeight = label->GetLocalRect().Height();
    }
    row.controlWidth = control->GetLocalRect().Width();
    row.controlHeight = control->GetLocalRect().Height();
    row.parentWidth = parentRect.Width();
    row.parentHeight = parentRect.Height();
    const propertypage::RowPlacement place = propertypage::PlaceRow(row);
    if (label) label->MoveWindow(place.labelX, place.labelY);
    control->MoveWindow(place.controlX, place.controlY);
    // A width of -1 means the control keeps its own size.
    if (place.controlWidth >= 0) control->ResizeWindow(place.controlWidth, place.controlHeight);
    y = place.nextY;
  }
  return y;
}
