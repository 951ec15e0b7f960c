#pragma once
// The default placement of the tool dialogs' controls in the serialized form CInterfaceManager
// reads, generated at build time from ui/placement/DialogPlacement.txt.

extern const unsigned char kDefaultPlacementData[];
extern const unsigned kDefaultPlacementDataSize;
