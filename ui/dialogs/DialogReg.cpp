/*
 * Keeps a process-wide list of live registrations, entered by the constructor and left by the
 * destructor, so that a dialog class can be found by its name atom; FinishDialog then ties a newly
 * created dialog to its registration.
 */
#include "ui/dialogs/DialogReg.h"

#include "ui/dialogs/RenderDialog.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Live registrations in construction order; lookups take the latest of a name.
std::vector<CDialogRegBase*>& Registry() {
  // Built on first use, so static registrations in other source files can enter it whatever order
  // they are constructed in.
  static std::vector<CDialogRegBase*> registry;
  return registry;
}

}  // namespace

CDialogRegBase::CDialogRegBase(PrefNodeFunction prefNode, int flags, const std::type_info& type)
    : CDialogRegBase(prefNode, flags, CAtom("class ", type)) {}

CDialogRegBase::CDialogRegBase(PrefNodeFunction prefNode, int flags, const CAtom& nameAtom)
    : _prefNode(prefNode), _flags(flags), _nameAtom(nameAtom) {
  Registry().push_back(this);
}

CDialogRegBase::~CDialogRegBase() {
  auto& registry = Registry();
  registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

CDialogRegBase* CDialogRegBase::FindByClassName(const QString& className) {
  return FindByAtom(CAtom(QStringLiteral("class ") + className));
}

CDialogRegBase* CDialogRegBase::FindByAtom(const CAtom& nameAtom) {
  const auto& registry = Registry();
  for (auto it = registry.rbegin(); it != registry.rend(); ++it)
    if ((*it)->_nameAtom == nameAtom) return *it;
  return nullptr;
}

CRenderDialog* CDialogRegBase::FinishDialog(CRenderDialog* dialog) {
  // Set before Init(), because an Init() that restores a saved position finds it through the
  // registration.
  dialog->SetRegistration(this);
  dialog->Init();
  return dialog;
}
