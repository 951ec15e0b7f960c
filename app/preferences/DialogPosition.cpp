/*
 * Registers the saved placement of a dialog with the object system, tying eight member names to
 * their fields; there is no behaviour beyond that.
 */
#include "app/preferences/DialogPosition.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CDialogPosition, CDataObject, "DialogPosition", 0, "");
POM_MEMBER(CDialogPosition, Flags, _flags, 0);
POM_MEMBER(CDialogPosition, PosX, _posX, 0);
POM_MEMBER(CDialogPosition, PosY, _posY, 0);
POM_MEMBER(CDialogPosition, DockDown, _dockDown, 0);
POM_MEMBER(CDialogPosition, DockLeft, _dockLeft, 0);
POM_MEMBER(CDialogPosition, DockRight, _dockRight, 0);
POM_MEMBER(CDialogPosition, SizeBarPositions, _sizeBarPositions, 0);
POM_MEMBER(CDialogPosition, DownDockIsByLeft, _downDockIsByLeft, 0);

// Leaves the header's initial values: unfolded, at 0,0 and with no size bar positions.
CDialogPosition::CDialogPosition() = default;

CDialogPosition::~CDialogPosition() = default;
