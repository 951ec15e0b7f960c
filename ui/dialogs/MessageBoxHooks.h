#pragma once

#include <cstdint>

class QString;

// A message box on the main interface's root control: `text`, `flags` (CRenderMsgBox flags; 1: no
// Cancel button), the OK-button caption text identifier (0: the default caption) and whether it is
// modal. It is shown and returns at once, and stays above every other window of the interface,
// also those opened after it (CRenderMsgBox::SetKeptOnTop). Before the GL host has made the root control (and
// in programs or tests without it) a Qt message box over the main window stands in.
void ShowInterfaceMessageBox(const QString& text, unsigned flags, uint32_t okCaption, bool modal);

// The data-consent message box on the main interface's root control. Without the interface it
// does nothing: the notice waits for the next start.
void ShowDataConsentMessage();
