#pragma once

#include <cstdint>

class QString;

// Shows a message box on the interface (see CAppShellHooks::showMessageBox): `flags` 1 gives no
// Cancel button, `okCaption` is the OK button's text identifier (0: the default caption). Returns
// at once. Without the interface toolkit a Qt message box over the main window stands in.
void ShowShellMessageBox(const QString& text, unsigned flags, uint32_t okCaption, bool modal);
