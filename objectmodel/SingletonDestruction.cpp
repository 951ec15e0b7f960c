/*
 * Runs the exit sequence in two passes, messages and then destruction, with one optional
 * destructor held back to the end. Destructor objects are held by plain pointer and are not
 * deleted here.
 */
#include "objectmodel/SingletonDestruction.h"

#include <algorithm>

SingletonDestructionManager* SingletonDestructionManager::_instance = nullptr;

SingletonDestructionManager* SingletonDestructionManager::Get() {
  if (!_instance) _instance = new SingletonDestructionManager;
  return _instance;
}

void SingletonDestructionManager::Register(SingletonDestructorBase* destructor) {
  _destructors.push_back(destructor);
}

void SingletonDestructionManager::SetLast(SingletonDestructorBase* destructor) { _last = destructor; }

void SingletonDestructionManager::Unregister(SingletonDestructorBase* destructor) {
  _destructors.erase(std::remove(_destructors.begin(), _destructors.end(), destructor), _destructors.end());
  // A destructor set through SetLast is not in the list, so it is looked for separately.
  if (_last == destructor) _last = nullptr;
}

void SingletonDestructionManager::DestroyAll() {
  SingletonDestructionManager* manager = _instance;
  if (!manager) return;
  // Every message step sees all singletons alive.
  for (SingletonDestructorBase* d : manager->_destructors) d->MessageStep();
  // First registered, first destroyed (not reversed).
  for (SingletonDestructorBase* d : manager->_destructors) d->DestructionStep();
  if (manager->_last) manager->_last->DestructionStep();
  // Destructor objects that die after this find no manager and skip Unregister.
  _instance = nullptr;
  delete manager;
}
