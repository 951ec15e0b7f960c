#pragma once

#include <vector>

// Singletons are created on first use and destroyed together at exit, in a fixed order, by the
// destruction manager. Each singleton's source file defines one static destructor object, whose
// constructor registers it during static initialisation (see POM_SINGLETON_DESTRUCTOR).
//
// Convention for a singleton class T: static Get() (create on first use), GetOrNot() (instance or
// nullptr) and Release() (destroy and clear), and a static instance pointer named _Instance.

class SingletonDestructorBase {
public:
  SingletonDestructorBase() = default;
  SingletonDestructorBase(const SingletonDestructorBase&) = delete;
  SingletonDestructorBase& operator=(const SingletonDestructorBase&) = delete;
  virtual ~SingletonDestructorBase() = default;

  // Runs while every singleton still exists (for example, preferences save themselves here).
  virtual void MessageStep() {}
  // Destroys the singleton's instance if there is one.
  virtual void DestructionStep() = 0;
};

class SingletonDestructionManager {
public:
  static SingletonDestructionManager* Get();
  static SingletonDestructionManager* GetOrNot() { return _instance; }

  // Appends a destructor object; objects are destroyed in order of registration.
  void Register(SingletonDestructorBase* destructor);
  // Sets the destructor run after all others (its message step is not run); a later call replaces
  // an earlier one.
  void SetLast(SingletonDestructorBase* destructor);
  // Unregisters a destructor object (used by destructor objects that die before DestroyAll, such as
  // those of a test that registers its own).
  void Unregister(SingletonDestructorBase* destructor);

  // Runs every message step, then every destruction step in registration order, then the last
  // destructor's destruction step, and finally frees the manager itself. Called once at exit.
  static void DestroyAll();

private:
  SingletonDestructionManager() = default;

  std::vector<SingletonDestructorBase*> _destructors;
  SingletonDestructorBase* _last = nullptr;
  static SingletonDestructionManager* _instance;
};

// Destroys T's instance through T::Release().
template <class T>
class SingletonDestructor : public SingletonDestructorBase {
public:
  SingletonDestructor() { SingletonDestructionManager::Get()->Register(this); }
  ~SingletonDestructor() override {
    if (auto* manager = SingletonDestructionManager::GetOrNot()) manager->Unregister(this);
  }
  void DestructionStep() override { T::Release(); }
};

// Adds a message step that calls T::OnDestroyMessage() on the live instance, if any.
template <class T>
class SingletonDestructorMsg : public SingletonDestructor<T> {
public:
  void MessageStep() override {
    if (T* instance = T::GetOrNot()) instance->OnDestroyMessage();
  }
};

// Destroyed after every other singleton (pooled storage, in which the others keep objects).
template <class T>
class LastSingletonDestructor : public SingletonDestructorBase {
public:
  LastSingletonDestructor() { SingletonDestructionManager::Get()->SetLast(this); }
  ~LastSingletonDestructor() override {
    if (auto* manager = SingletonDestructionManager::GetOrNot()) manager->Unregister(this);
  }
  void DestructionStep() override { T::Release(); }
};

// Defines the static destructor object of singleton class T in the current source file.
#define POM_SINGLETON_DESTRUCTOR(T) static SingletonDestructor<T> s_singletonDestructor_##T
#define POM_SINGLETON_DESTRUCTOR_MSG(T) static SingletonDestructorMsg<T> s_singletonDestructor_##T
#define POM_LAST_SINGLETON_DESTRUCTOR(T) static LastSingletonDestructor<T> s_singletonDestructor_##T
