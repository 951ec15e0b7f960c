#pragma once
// Centring a dialog on the main window and storing that place as its saved position, the way a drag
// that ends in the left half stores it: "PosX" in units of (margin + tool window width) from the
// left margin, "PosY" as a fraction of the host's height.

class CRenderDialog;

namespace dialogcentring {

// Where a dialog `size` long starts when centred along a host `host` long: host/2 - size/2, or 0
// for a dialog larger than the host, so that its title band stays reachable.
int CentredOffset(int host, int size);
// PosX of a dialog `width` wide centred in a host `hostWidth` wide: (x - m) / (m + c), x its
// CentredOffset,
// with m the dock margin and c the tool window width of the interface sizes.
float CentredPosX(int hostWidth, int width);
// PosY of a dialog `height` high centred in a host `hostHeight` high: its CentredOffset / H; 0 for
// an empty host.
float CentredPosY(int hostHeight, int height);

// Moves `dialog` to the centre of the host's client rectangle and writes PosX and PosY to its saved
// position of the current interface context, and of the other one too with `bothContexts`.
// Nothing is stored for a dialog without registration or without a preferences document.
void CentreAndStore(CRenderDialog* dialog, bool bothContexts);

}  // namespace dialogcentring
