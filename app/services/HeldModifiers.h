#pragma once
// The modifier keys held now, as Qt's keyboard modifier bits. The program asks the window system
// (QGuiApplication::queryKeyboardModifiers); a test that drives the program with synthetic events,
// which leave the window system's keyboard state alone, installs a provider of its own.

namespace heldmodifiers {

using Provider = int (*)();

// The modifiers held now, from the installed provider.
int Held();
// Whether every modifier of `mask` (Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier) is
// held; false for the empty mask.
bool IsHeld(int mask);
// Replaces the provider; null puts the window system's back. Returns the previous one.
Provider SetProvider(Provider provider);

}  // namespace heldmodifiers
