#pragma once

class CInteractiveUserAction;

// The mouse capture of the GL host that shows the views, held by an interactive tool during its
// drag: every move and release goes to the tool until it releases the capture. Without a host
// nothing happens.
namespace toolcapture {

void Take(CInteractiveUserAction* tool);
// Releases the capture when `tool` holds it.
void Release(CInteractiveUserAction* tool);

}  // namespace toolcapture
