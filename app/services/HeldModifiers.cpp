/*
 * Answers which modifier keys are held by calling one replaceable provider function, which is
 * never null.
 */
#include "app/services/HeldModifiers.h"

#include <QGuiApplication>

namespace {

int QueryWindowSystem() {
  // Without an application object no modifier counts as held.
  return QGuiApplication::instance() ? static_cast<int>(QGuiApplication::queryKeyboardModifiers()) : 0;
}

heldmodifiers::Provider s_provider = &QueryWindowSystem;

}  // namespace

namespace heldmodifiers {

int Held() {
  return s_provider();
}

bool IsHeld(int mask) {
  // With Shift and Control in the mask, Shift alone gives false.
  return mask != 0 && (Held() & mask) == mask;
}

Provider SetProvider(Provider provider) {
  const Provider previous = s_provider;
  s_provider = provider ? provider : &QueryWindowSystem;
  return previous;
}

}  // namespace heldmodifiers
