/*
 * Renames many objects in one command and provides the window that starts it. A click on the
 * rename button collects the objects of the kind clicked last and sends them with the five field
 * texts to CActionMultiRename. The action puts the objects into hierarchy order, builds all new
 * names with the string helpers in multirename, and sets them only when every name is acceptable.
 * The window's object list is passed by pointer, so the window owns the list that the action
 * reads.
 */
#include "animeditors/MultiRename.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/AnimBankActions.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/ReadParameterChecked.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/BlendshapeController.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/host/CustomControlGL.h"

CUserActionInfo<CActionMultiRename> CActionMultiRename::ActionInfo("CActionMultiRename", 0);
CDialogReg<CRenameDialog> CRenameDialog::DialogReg(nullptr, 0);

namespace {

// The ordinary interface text font.
constexpr int kInterfaceFont = 3;
// Edit flags of the fields: the box is drawn even without focus.
constexpr unsigned kFieldFlags = 1;
// The text style bit of a transparent label.
constexpr unsigned long kLabelStyle = 0x10;

void LogWarning(const QString& text) {
  if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
    log->PostLogMessage(text, CLogProgressManager::LogWarning, false);
}

void CollectSelected3D(CDataObject* parent, std::vector<CDataObject*>& out) {
  // Walks the whole tree, through unselected and non-3D nodes too, and lists a parent before its
  // children. The starting object itself is not tested.
  for (CDataObject* child : parent->GetChildren()) {
    if (child->IsObject3D() && child->IsSelected()) out.push_back(child);
    CollectSelected3D(child, out);
  }
}

CRenderStringEdit* Field(CRenderControl* parent, unsigned name, unsigned hint) {
  return new CRenderStringEdit(parent, CLocalString(name), CHostServices::GetFont(kInterfaceFont),
                               kFieldFlags, CRenderEdit::UnlimitedLength,
                               hint ? QString(CLocalString(hint)) : QString());
}

}  // namespace

// ---- Names ----

namespace multirename {

bool IsDecimalDigit(uint c) {
  // Accepts the decimal digits of all scripts, not just 0 to 9.
  return QChar::category(c) == QChar::Number_DecimalDigit;
}

NumberPattern SplitPattern(const QString& pattern) {
  NumberPattern result;
  // Works on whole code points, because a digit outside the basic plane takes two QChars and would
  // be cut in half otherwise.
  const QVector<uint> points = pattern.toUcs4();
  int first = 0;
  while (first < points.size() && !IsDecimalDigit(points[first])) ++first;
  if (first == points.size()) {
    result.lead = pattern;
    return result;
  }
  // Only the first run of digits is the counter. "Key_007b12" splits into lead "Key_", three
  // digits and tail "b12"; the value 007 itself is dropped and only its width is used.
  int end = first;
  while (end < points.size() && IsDecimalDigit(points[end])) ++end;
  result.lead = QString::fromUcs4(points.constData(), first);
  result.digits = end - first;
  result.tail = QString::fromUcs4(points.constData() + end, points.size() - end);
  return result;
}

QString NumberText(const NumberPattern& pattern, unsigned counter) {
  // The width is a minimum: with three digits counter 7 gives "007" and 1000 gives "1000". The arg
  // call applies to the literal "%1" alone, so a "%1" typed into the pattern stays plain text.
  return pattern.lead + QStringLiteral("%1").arg(counter, pattern.digits, 10, QLatin1Char('0')) +
         pattern.tail;
}

QString ReplacedBase(const QString& name, const QString& search, const QString& replace) {
  // With a search text every case-sensitive match is replaced, so "arm_arm" with "arm" to "leg"
  // gives "leg_leg", and a name without a match stays as it is. With no search text a replacement
  // takes the place of the whole name.
  if (!search.isEmpty()) {
    QString base = name;
    if (base.contains(search, Qt::CaseSensitive)) base.replace(search, replace, Qt::CaseSensitive);
    return base;
  }
  return replace.isEmpty() ? name : replace;
}

}  // namespace multirename

bool CActionMultiRename::NewNames(const std::vector<CDataObject*>& objects, const QString& search,
                                  const QString& replace, const QString& prefix, const QString& suffix,
                                  const QString& pattern, std::vector<QString>& names, QString& refused) {
  names.clear();
  const multirename::NumberPattern number = multirename::SplitPattern(pattern);
  // Numbering starts at 1 whatever number the pattern shows, and moves on by one per object.
  unsigned counter = 1;
  for (const CDataObject* object : objects) {
    QString numberText;
    if (!pattern.isEmpty()) numberText = multirename::NumberText(number, counter++);
    const QString base = multirename::ReplacedBase(object->GetName().GetName(), search, replace);
    // Name "arm" with prefix "L_", pattern "_01" and suffix "_x" becomes "L_arm_01_x", and the
    // next object gets "_02". The number stands before the suffix.
    const QString name = prefix + base + numberText + suffix;
    if (!animbank::IsAcceptableName(name)) {
      // One bad name fails the whole batch: the caller gets the offending name and an empty list,
      // never a partial one.
      refused = name;
      names.clear();
      return false;
    }
    names.push_back(name);
  }
  return true;
}

void CActionMultiRename::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CDataObject*>* objects = nullptr;
  QString search, replace, prefix, suffix, pattern;
  bool ok = true;
  // The order of these six readers must match the parameter list built in OnMenuButtonClicked;
  // five of them are strings, so a swap would go unnoticed by the compiler.
  params.ReadParams(6, new CReadParameterChecked<std::vector<CDataObject*>*>(&objects, &ok),
                    new CReadParameterDirect<QString>(&search), new CReadParameterDirect<QString>(&replace),
                    new CReadParameterDirect<QString>(&prefix), new CReadParameterDirect<QString>(&suffix),
                    new CReadParameterDirect<QString>(&pattern));
  if (!ok) {
    LogWarning(QStringLiteral("Rename: an object of the list no longer exists; nothing was renamed."));
    return;
  }
  if (!objects || objects->empty() || !objects->front()) return;
  const CDataObject* scene = objects->front()->GetScene<CFileObject>();
  if (!scene) return;
  std::vector<CDataObject*> ordered;
  // The counter follows the hierarchy and not the order of selection. From here on ordered is
  // used, because names[i] belongs to ordered[i] and not to the incoming list.
  scene->GetHierarchyOrder(*objects, ordered);
  std::vector<QString> names;
  QString refused;
  if (!NewNames(ordered, search, replace, prefix, suffix, pattern, names, refused)) {
    LogWarning(
        QStringLiteral("Rename: a name may not be empty nor hold \"/\" or a control character (\"%1\"); "
                       "nothing was renamed.")
            .arg(refused));
    return;
  }
  for (size_t i = 0; i < ordered.size(); ++i) ordered[i]->SetName(CAtom(names[i]));
}

// ---- Window ----

CRenameDialog::CRenameDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  _replace = Field(this, ReplaceText, ReplaceHint);
  _search = Field(this, SearchText, SearchHint);
  _prefix = Field(this, PrefixText, PrefixHint);
  _suffix = Field(this, SuffixText, SuffixHint);
  auto* label = new CRenderText(this, CLocalString(NumberLabelText), CHostServices::GetFont(kInterfaceFont),
                                CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorHighlight,
                                CRenderEngine::RenderTextOffset);
  label->ModifyStyle(kLabelStyle, 0);
  _number = Field(this, NumberText, 0);
  _renameButton =
      new CRenderButtonStampBox(this, CLocalString(RenameButtonText), QStringLiteral("Base_Rename.png"),
                                QStringLiteral("Aux_Rename.png"));
  // Sets the order of the fields in the group, which starts with search although the replace field
  // is created first. The host is given the address of this member, so the list must stay in place
  // until the group is deleted.
  _focusGroup = {_search, _replace, _prefix, _suffix, _number};
  if (CControlHost* host = GetHost()) _group = host->MakeGroup(&_focusGroup);
}

CRenameDialog::~CRenameDialog() = default;

void CRenameDialog::OnDestroy() {
  // The group is removed before the base class takes the window down; clearing the pointer makes a
  // second call harmless to the group.
  if (CControlHost* host = GetHost(); host && _group) host->DeleteGroup(_group);
  _group = nullptr;
  CGenericDialog::OnDestroy();
}

CRenameDialog* CRenameDialog::FindOpen() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CRenameDialog*>(manager->FindDialog(&DialogReg)) : nullptr;
}

void CRenameDialog::CreateOrUpdateDialog(CCustomControlGL* host) {
  if (!host) return;
  CRenameDialog* dialog = FindOpen();
  // At most one window is kept: an open one is reused, and only a newly created one is centred and
  // given the focus.
  if (!dialog) {
    CRenderControlRoot* root = host->GetRoot();
    if (!root) return;
    dialog = static_cast<CRenameDialog*>(DialogReg.CreateDialog(root));
    if (!dialog) return;
    QRectangle client;
    host->GetClientRect(client);
    const QRectangle own = dialog->GetLocalRect();
    // Half the spare space goes on each side: a client 1000 wide and a window 400 wide leave a
    // left margin of 300.
    dialog->MoveWindow(client.left + (client.Width() - own.Width()) / 2,
                       client.top + (client.Height() - own.Height()) / 2);
    dialog->SetFocus();
  }
  // Also runs for a window that was already open, which puts it back to the standard size.
  dialog->ResizeWindow(CRenderEngine::RenameWindowWidth, CRenderEngine::RenameWindowHeight);
}

void CRenameDialog::UpdateSelection(ELastClickedType const& kind) {
  // The kind is remembered only while the window is open; otherwise the call has no effect.
  if (CRenameDialog* dialog = FindOpen()) dialog->_lastClicked = kind;
}

std::vector<CDataObject*> CRenameDialog::CollectObjects(ELastClickedType kind) {
  std::vector<CDataObject*> objects;
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CDataObject* scene = workspace ? workspace->GetCurrentSceneObject() : nullptr;
  if (!scene) return objects;
  switch (kind) {
    case LastClickedBlendshapeControllers: {
      std::vector<CSelection*> selections;
      if (const CSelectionManager* manager = CSelectionManager::GetOfDocumentScene(scene))
        manager->GetSelectionList(selections, nullptr);
      for (CSelection* selection : selections) {
        // As the selection entry is a child of what it selects, the renamed object is its parent;
        // entries of other classes are passed over.
        CDataObject* object = selection ? selection->GetParent() : nullptr;
        if (object && object->IsKindOf(CBlendshapeController::ClassReg())) objects.push_back(object);
      }
      break;
    }
    case LastClickedStacks: {
      const auto* typed = dynamic_cast<const CScene*>(scene);
      const CCharacter* character = typed ? typed->GetCurrentCharacter() : nullptr;
      const CAnimation* animation = character ? character->GetCurrentAnim() : nullptr;
      // Any missing link from scene to character to animation leaves the list empty, and Execute
      // then returns without a message.
      if (!animation) break;
      const auto& stacks = animation->GetSelectedStackList();
      for (size_t i = 0; i < stacks.GetCount(); ++i)
        if (CAnimStack* stack = stacks.GetAt(i)) objects.push_back(stack);
      break;
    }
    case LastClickedAnimations:
      objects = animbank::SelectedItems(scene);
      break;
    case LastClickedObjects:
    // An unknown kind is treated like scene objects.
    default:
      CollectSelected3D(scene, objects);
      break;
  }
  return objects;
}

void CRenameDialog::OnMenuButtonClicked(unsigned id) {
  if (id == CloseButtonId) {
    DestroyWindow();
    return;
  }
  if (id != RenameButtonText) return;
  // Collected at the click, so the selection of that moment counts. It is stored in a member
  // because the parameter below carries only its address, which must remain valid while the action
  // runs.
  _objects = CollectObjects(_lastClicked);
  CUserActionManager::Get()->ExecuteAction(
      CActionMultiRename::ActionInfo,
      CParamList(6, new CParameterDirect<std::vector<CDataObject*>*>(&_objects),
                 new CParameterDirect<QString>(_search->GetString()),
                 new CParameterDirect<QString>(_replace->GetString()),
                 new CParameterDirect<QString>(_prefix->GetString()),
                 new CParameterDirect<QString>(_suffix->GetString()),
                 new CParameterDirect<QString>(_number->GetString())),
      nullptr);
}
