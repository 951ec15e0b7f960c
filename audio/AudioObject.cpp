/*
 * Finds which audio keys of a character sound at the rendered frame and passes them to the audio
 * manager. `Init` ties the object to its character, that character's current animation and the
 * scene, and `OnRefValueChanged` then follows the animation and notes changes of time.
 * `RenderAudio` adds sounds while playback runs, or once when a drop noted by `ActionDrop` and a
 * change of time have both come in. Selected keys are also copied from here to the key clipboard.
 */
#include "audio/AudioObject.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animation/ClipboardData.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioManager.h"
#include "audio/ObjectKeyDataElementAudio.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <atomic>

// Skipped by the controller iteration of editors (class flag 0x2000), hidden in the tree and not
// deletable by the user.
POM_DATA_OBJECT_CLASS(CAudioObject, CObject3D, "Audio",
                      CDataObjectRegBase::FlagController | CDataObjectRegBase::FlagHiddenInTree |
                          CDataObjectRegBase::FlagNotDeletable,
                      "Audio");

namespace {

std::atomic<int> s_liveCount{0};

}  // namespace

int CAudioObject::LiveCount() {
  return s_liveCount.load();
}

CAudioObject::CAudioObject() : _animation(this), _character(this), _scene(this) {
  ++s_liveCount;
  SetName(CAtom(QStringLiteral("Audio Object")));
  // No manager is made just for this: one made later starts with the mark already set.
  if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->SetPoolUpdateMark();
}

CAudioObject::~CAudioObject() {
  --s_liveCount;
}

void CAudioObject::OnAfterConstruction() {
  CObject3D::OnAfterConstruction();
  Init();
}

void CAudioObject::Init() {
  CDataObject* parent = GetParent();
  auto* character =
      parent && parent->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(parent) : nullptr;
  _character.Assign(character);
  // The first audio object keeps the place; a further one does not replace it.
  if (character && !character->GetAudioObject()) SetMemberValue(character, CCharacter::__AudioObject, this);
  // Stays empty without a character, and `RenderAudio` then adds nothing.
  _animation.Assign(character ? character->GetCurrentAnim() : nullptr);
  _scene.Assign(GetScene());
}

CAnimTrackBase* CAudioObject::CreateTrackVirtual(CAnimStack*) {
  return CAnimTrackAudio::Create_();
}

bool CAudioObject::IsSelected() const {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  const auto* stack = dynamic_cast<const CAnimStack*>(dialogs ? dialogs->GetCurrentStack() : nullptr);
  return stack && GetTrack(stack) != nullptr;
}

void CAudioObject::ActionDrop() {
  // Only asks for the sound. The drop and the change of time may come in either order, as each
  // flag waits for the other.
  _scrubRequested = true;
  if (CCustomControlGL* view = CCustomControlGL::GetMainFrame()) view->Invalidate();
}

void CAudioObject::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  CObject3D::OnRefValueChanged(target, name);
  if (target && target == _character.Get() && name == CCharacter::__CurrentAnim) {
    _animation.Assign(_character.Get()->GetCurrentAnim());
    if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->SetPoolUpdateMark();
    return;
  }
  // The time can change on the animation or on the scene; either one counts.
  const bool time = (target && target == _animation.Get() && name == CAnimation::__CurrentTime) ||
                    (target && target == _scene.Get() && name == CScene::__Time);
  // An undo or a redo that moves the time is no scrub.
  if (time && !CUndoRedoManager::Get()->IsUndoInProgress()) _timeChanged = true;
}

void CAudioObject::RenderAudio(CAudioManager& audio, int playMode) {
  if (!(GetFlags() & FlagVisible)) return;
  // A drop without a change of time stays pending, and a change of time without a drop is silent
  // unless playback runs.
  const bool scrub = _scrubRequested && _timeChanged;
  if (!scrub && playMode == 0) return;
  CAnimation* animation = _animation.Get();
  CFileObject* root = GetFileRoot();
  if (animation && root) {
    const int frame = root->GetCurrentFrame();
    const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
    for (size_t s = 0; s < stacks.GetCount(); ++s) {
      CAnimStack* stack = stacks.GetAt(s);
      // A layer without times has no first time to measure from below.
      if (!stack || stack->GetTimeArraySize() == 0) continue;
      CAnimTrackBase* base = GetTrack(stack);
      if (!base || !base->IsKindOf(CAnimTrackAudio::ClassReg())) continue;
      auto* track = static_cast<CAnimTrackAudio*>(base);
      const FrameList<CKeyAudioFrame>* list = track->GetCache();
      if (!list) continue;
      const int64_t n = static_cast<int64_t>(list->GetNbFrames());
      // Index into the track's cached frames, counted from the first time of the layer.
      int64_t m = int64_t(frame) - stack->Time(0);
      if (stack->IsLooping() && n >= 2) {
        // The last cached frame is left out of the loop. With n = 25 the period is 24: 30 becomes
        // 6, -1 becomes 23 and -25 becomes 23 as well. The check for n >= 2 keeps the period from
        // being 0.
        const int64_t period = n - 1;
        if (m >= 0)
          m %= period;
        else
          m += (1 - (m + 1) / period) * period;
      }
      // A layer that does not loop is silent before its first and after its last cached frame.
      if (m < 0 || m >= n) continue;
      const CKeyAudioFrame& entry = list->values[static_cast<size_t>(m)];
      if (!entry.GetAudioFile()) continue;
      // A hidden layer is still added, at volume 0, so its output keeps running in place and
      // showing the layer again only changes the volume.
      const float volume = stack->IsVisible() ? stack->GetOpacity() : 0.f;
      audio.AddAudible(&entry, volume);
    }
  }
  // Cleared even when no sound was found, so one drop does not sound at a later frame. While the
  // object is hidden the early return leaves both flags set.
  if (scrub) {
    _scrubRequested = false;
    _timeChanged = false;
  }
}

void CAudioObject::CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                                        const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                        CAnimStack*, int) {
  // Set before the early returns, so the data carries its kind even when no key is copied.
  data.kind = CAnimTrackAudio::ClipboardKind;
  if (!track || !track->IsKindOf(CAnimTrackAudio::ClassReg())) return;
  if (request.gaps.empty() && selection.empty()) return;
  auto* audio = static_cast<CAnimTrackAudio*>(track);
  // Leaves out the last flag, which stands at the closing key: 4 flags cover keys 0 to 2. Adding
  // to `i` instead of subtracting from the size keeps an empty selection from wrapping around.
  for (size_t i = 0; i + 1 < selection.size(); ++i) {
    if (!selection[i]) continue;
    const CKeyAudioAnim* key = audio->GetKeyAudio(static_cast<uint32_t>(i));
    if (!key) continue;
    auto* element = new ObjectKeyDataElementAudio;
    element->key = *key;
    data.AddElement(element);
  }
}
