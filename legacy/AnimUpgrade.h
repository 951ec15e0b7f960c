#pragma once

// Upgrades of the animation of documents written by older versions. Each runs from the document's
// post-load walk (CFileObject::NotifyFileLoaded), registered as one of its upgrade steps; every
// change goes through accessors, so the load's undo step holds it.

class CAnimation;
class CFileObject;
class CObject3D;

// Moves the spaces that the legacy space-switching layers of `animation` give its controllers into
// the keys of its keyed layers, then erases those layers. For each keyed layer and each time entry
// t of it (the closing entry only gets its track back-link), every move/rotate/scale key takes the
// space its target has at t in the space-switching layers (none: the target's parent, stored as no
// space). Each keyed layer forgets its "SpaceSwitchingStack"; the first keyed layer becomes the
// current one. Nothing changes for an animation without keyed or space-switching layers, beyond
// the back-links and the current layer.
void CreateSpaceSwitchingStacksAndFillThem(CAnimation& animation);

// The upgrade step of documents older than 20.3.11.3: every animation of `document`, depth first,
// gets CreateSpaceSwitchingStacksAndFillThem. Newer documents are left alone.
void UpgradeSpaceSwitchingLayers(CFileObject& document);

// The upgrade step of documents older than 19.3.1.0: every rig controller (parents before children)
// builds its present counterpart (TransferToVKController_AC_to_V2000; present controllers do
// nothing) and is erased, the last collected first; then every first-generation track left moves
// its keys into a current track of its layer and is erased, the last collected first; finally each
// character that held a controller renumbers its controllers. Newer documents are left alone.
void UpgradeControllersAndTracksV2000(CFileObject& document);

// Moves the keys of every first-generation track of `object`'s character that animates `object`
// (and sits in a layer) into a new move/rotate/scale track of `replacement`, the object that takes
// `object`'s place when an older document is upgraded. Nothing outside a character.
void TranslateAllTracksToVK_AC_to_V2000(CObject3D& object, CObject3D* replacement);
