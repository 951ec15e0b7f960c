#pragma once

class CCameraBase;
class CMesh;

// Draws the ghosts (onion skins) of a skinned mesh after the mesh itself: one draw of the mesh per
// ghost of its character's current layer (views/AnimationGhosts), skinned at the ghost's frame and
// seen through `camera` at that frame, tinted with the ghost's colour at its opacity. Nothing for
// an unskinned mesh, under the no-ghosts switch, or under the no-wire-ghosts switch while ghosts
// show as wireframe (the Stacker's flag 0x2, or a wireframe-only camera).
void RenderMeshGhosts(CMesh& mesh, CCameraBase* camera);
