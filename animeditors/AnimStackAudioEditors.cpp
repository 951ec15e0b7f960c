// A sound layer on the time bar, its mini-bar and in the Stacker: clips drawn as waveforms, their
// menu, the Stacker's music sign and buttons, and the Mixer's volume slider.

#include "audio/AnimStackAudio.h"

#include "animeditors/RenderKeyList.h"
#include "animeditors/RenderStackSlideAudio.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "animeditors/TimelineDialog.h"
#include "app/text/LocalString.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/Rectangle.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr unsigned kAddClipText = 680;     // "Add Audio Clip"
constexpr unsigned kDeleteClipText = 683;  // "Delete Audio Clip"
constexpr unsigned kAddClipMenu = 1480;
constexpr unsigned kRemoveClipsMenu = 1485;
constexpr unsigned kUpdateFileMenu = 1487;  // "Update audio file%1"
constexpr unsigned kSelectFollowingMenu = 1489;

// Draws the texture's full height and its horizontal part from u0 to u1 over the rectangle,
// multiplied by the colour. Does nothing without an engine, a texture or a rectangle with some
// area.
void DrawTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour, float u0,
                float u1) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture || rect.IsEmpty()) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  // A missing program does not stop the drawing: the rectangle then goes out with whatever program
  // is active.
  if (program) program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, u0, u1, 0.f, 1.f);
  if (program) program->Deactivate();
  // Texture unit 0 and the colour are engine state, so they are put back here; otherwise the next
  // draw would inherit this tint.
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

// The waveform of a clip over `rect`, whose first pixel column is the sound's start and whose
// `length` pixel columns would show the whole sound (the rectangle may show only its beginning).
// Each pixel column lights the rows of the picture columns it covers, found in whole pixels: the
// same clip always lights the same pixels, which a stretched picture sampled by the GPU does not
// promise. Rows of higher samples are drawn higher; adjacent columns of the same span share a
// rectangle, and all of them go to the GPU in one draw.
void DrawWaveform(const AudioDecode::Waveform& wave, const QRectangle& rect, int length, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  const int64_t columns = wave.columns;
  // The column loop below indexes both arrays up to columns - 1 without a check of its own, so
  // both must be at least that long.
  if (!engine || width <= 0 || height <= 0 || columns <= 0 || wave.low.size() < size_t(columns) ||
      wave.high.size() < size_t(columns))
    return;
  // A length of zero or less means the whole sound is fitted to the rectangle.
  const int64_t total = length > 0 ? length : width;
  // With a width of 100 and a length of 400, 100 columns are drawn and show the first quarter of
  // the sound. With a length of 50, 50 columns are drawn and the rest of the rectangle keeps its
  // background.
  const int shown = static_cast<int>(std::min<int64_t>(width, total));
  constexpr int64_t rows = AudioDecode::Waveform::Rows;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (program) program->Activate();
  engine->UploadModelViewProjection();
  engine->SetColor(colour);
  bool any = false;
  // Offsets are relative to the rectangle, and right and bottom are exclusive, so neighbouring
  // runs touch without overlapping. Each call adds two triangles to the one batch drawn at the
  // end.
  const auto append = [&](int left, int right, int top, int bottom) {
    any = true;
    const float l = float(rect.left + left), r = float(rect.left + right);
    const float t = float(rect.top + top), b = float(rect.top + bottom);
    for (const glm::vec3& corner : {glm::vec3(l, t, 0.f), glm::vec3(r, t, 0.f), glm::vec3(r, b, 0.f),
                                    glm::vec3(r, b, 0.f), glm::vec3(l, b, 0.f), glm::vec3(l, t, 0.f)})
      engine->AddVertexAndColor(corner);
  };
  // A top of -1 marks a run of columns without anything to light, which is never appended.
  int runStart = 0, runTop = -1, runBottom = -1;
  for (int p = 0; p < shown; ++p) {
    // For 1000 picture columns over a total of 400, pixel 1 covers columns 2 to 4 (1000/400 = 2,
    // 2000/400 = 5, exclusive). For 100 columns over 400, the lower bound of first + 1 makes
    // pixels 0 to 3 all read column 0. The products are 64-bit so that long sounds do not
    // overflow.
    const int64_t first = int64_t(p) * columns / total;
    const int64_t last = std::max(first + 1, int64_t(p + 1) * columns / total);
    // Starts as an inverted range, so columns without any lit row leave high at or below low and
    // the pixel column stays empty.
    int64_t low = rows, high = 0;
    for (int64_t c = first; c < last && c < columns; ++c) {
      low = std::min<int64_t>(low, wave.low[size_t(c)]);
      high = std::max<int64_t>(high, wave.high[size_t(c)]);
    }
    int top = -1, bottom = -1;
    if (high > low) {
      // Rows count upwards and pixels downwards, hence the subtraction. If Rows were 100 and the
      // height 50, samples from 40 to 60 would give top 20 and bottom 30. Keeping bottom at least
      // one past top makes a thin span still light one pixel.
      top = static_cast<int>((rows - high) * height / rows);
      bottom = std::max(top + 1, static_cast<int>((rows - low) * height / rows));
    }
    // A change of span closes the current run at p, which is exclusive, and opens the next one
    // there.
    if (top != runTop || bottom != runBottom) {
      if (runTop >= 0) append(runStart, p, runTop, runBottom);
      runStart = p;
      runTop = top;
      runBottom = bottom;
    }
  }
  // The loop appends a run when the span changes, so the last one is still open here.
  if (runTop >= 0) append(runStart, shown, runTop, runBottom);
  if (any) engine->Draw(EPrimitive::Triangles);
  if (program) program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}

// The time bar's menu on an audio clip: the third entry names the clip's file.
class CContextMenuAudioTimeline : public CContextMenuCallback<CTimelineDialog> {
 public:
  CContextMenuAudioTimeline(CTimelineDialog* dialog, QString fileText)
      : CContextMenuCallback<CTimelineDialog>(dialog), _fileText(std::move(fileText)) {}
  unsigned GetEntriesCount(unsigned) override { return 3; }
  // Index 2 has to stay the position of kUpdateFileMenu in the entries built by
  // SetupTimelineRMBContextMenu; HasDynamicEntryText answers for the same index.
  void GetEntry(unsigned, unsigned index, QString& text) override {
    text = index == 2 ? QString(CLocalString(kUpdateFileMenu)).arg(_fileText) : QString();
  }
  bool HasDynamicEntryText(unsigned index) override { return index == 2; }

 private:
  QString _fileText;
};

}  // namespace

// Returning true tells CAnimStack::TimelinePaint that the cell is finished, which also skips its
// fades and key number. False hands the key back to the standard drawing; that happens without a
// track and for the track's last key, which has no clip picture.
bool CAnimStackAudio::HandleNonStandardKeyTexture(unsigned key, const QRectangle& cell, const RGBAi& color,
                                                  int keyLengthPixel, bool selected) {
  CAnimTrackAudio* track = _audioTrack.Get() ? _audioTrack.Get() : FindTrackAudio();
  if (!track || key + 1 >= track->GetKeyCount()) return false;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return true;
  using E = CInterfaceDrawEngine;
  // Selection swaps the roles of the colours: a light cell with a black waveform instead of a
  // black cell with a waveform in the given colour.
  const RGBAi background = selected ? E::colorLight : E::colorBlack;
  const RGBAi tint = selected ? E::colorBlack : color;
  engine->DrawRect(cell, background);
  const CKeyAudioAnim* audio = track->GetKeyAudio(key);
  CAudioEntry* entry = audio ? audio->GetAudioFile() : nullptr;
  // An entry in a state other than StateReady, or without a texture, gets the fail picture as a
  // centred square as high as the cell.
  if (!entry || entry->GetLoadState() != CAudioEntry::StateReady || !entry->GetTexture()) {
    DrawTinted(CAudioManager::LoadFailTexture(), controlpaint::CenteredIn(cell, cell.Height(), cell.Height()),
               tint, 0.f, 1.f);
    return true;
  }
  CAudioManager& manager = CAudioManager::Get();
  // The waveform is read under the mutex, taken and released for the same track. Keep early
  // returns out of this section, or the lock would stay held.
  manager.LockTextureMutex(track);
  // The length passed is that of the whole clip, so a cell cut short shows the beginning of the
  // sound rather than a squeezed picture.
  DrawWaveform(entry->GetWaveform(), cell, keyLengthPixel, tint);
  manager.UnlockTextureMutex(track);
  return true;
}

// Empty where CAnimStack writes the key's number.
void CAnimStackAudio::TimelineDrawText(unsigned, CCustomControlGL*, int, int, RGBAi) {}

// Empty where CAnimStack writes the timings between keys; TimelinePaint still calls it after the
// last cell.
void CAnimStackAudio::TimelineDrawSelectedKeyInfos(int, CTimelineDialog*, const QRectangle&, float) {}

void CAnimStackAudio::MinibarDrawKey(unsigned, const QRectangle& cell, const RGBAi& color,
                                     const RGBAi& second, bool selected) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const RGBAi foreground = selected ? second : GetColor();
  // One pixel column at the right stays unpainted, which keeps adjoining cells apart.
  const QRectangle body(cell.left, cell.top, cell.right - 1, cell.bottom);
  engine->DrawRect(body, color);
  const int side = cell.Height();
  // The sign is a square as high as the cell. In a cell 30 wide and 10 high starting at 10, it
  // covers 20 to 29.
  const int left = cell.left + (cell.Width() - side) / 2;
  DrawTinted(CAudioManager::MinibarTexture(), QRectangle(left, cell.top, left + side - 1, cell.bottom),
             foreground, 0.f, 1.f);
  const int middle = (cell.top + cell.bottom) / 2;
  // Rectangles include their bottom row, so equal top and bottom give a line one pixel high.
  engine->DrawRect(QRectangle(body.left, middle, body.right, middle), foreground);
}

void CAnimStackAudio::MinibarPaintKeyNumber(int, int, const QRectangle&, const RGBAi&) {}

void CAnimStackAudio::MinibarPaintGap(int, int, const QRectangle&) {}

void CAnimStackAudio::StackerDrawKey(CRenderKeyList* list, int key, const QRectangle& rect, RGBAi& keyColor,
                                     RGBAi& textColor, unsigned, bool selected) {
  if (key < 0 || static_cast<uint32_t>(key) >= GetTimeArraySize()) return;
  const RGBAi black = CInterfaceDrawEngine::colorBlack;
  // Kept aside because keyColor is overwritten below before the text colour is taken from it.
  const RGBAi given = keyColor;
  // Both colours are also results: the caller gets them back even when the missing engine prevents
  // the drawing. A selected key is filled with the given text colour and signed in black; another
  // is black and signed in the given key colour.
  if (selected) {
    keyColor = textColor;
    textColor = black;
  } else {
    keyColor = black;
    textColor = given;
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->DrawRect(rect, keyColor);
  const InterfaceTexture* sign = list ? list->GetMusicSign() : nullptr;
  if (sign) DrawTinted(sign, controlpaint::CenteredIn(rect, sign->width, sign->height), textColor, 0.f, 1.f);
}

void CAnimStackAudio::StackerDialogUpdateButtons(CStackerDialog* dialog, CRenderButtonStampBox* createButton,
                                                 CRenderButtonStampBox* deleteButton) {
  // Both buttons share this picture and differ by tooltip; either button may be absent.
  InterfaceTexture* image = dialog ? dialog->GetAudioButtonImage() : nullptr;
  if (createButton) {
    createButton->UpdateImageFile(image);
    createButton->UpdateToolTipText(CLocalString(kAddClipText));
  }
  if (deleteButton) {
    deleteButton->UpdateImageFile(image);
    deleteButton->UpdateToolTipText(CLocalString(kDeleteClipText));
  }
}

void CAnimStackAudio::MixerCreateStackSpecialControls(CStackerListCtrl* list, CRenderControl*& control) {
  // The result is written in both cases, because CAnimStack::MixerCreateStackControls tests it and
  // reads its size right afterwards.
  control = list ? new CRenderStackSlideAudio(list, this) : nullptr;
}

void CAnimStackAudio::SetupTimelineRMBContextMenu(bool onEmptyPlace, int key, std::vector<unsigned>& entries,
                                                  CContextMenuCallbackBase*& callback,
                                                  CTimelineDialog* dialog) {
  entries.clear();
  if (onEmptyPlace) {
    // The list ends with 0. On an empty place the callback is left as the caller set it, since no
    // entry there has a changing text.
    entries = {kAddClipMenu, 0};
    return;
  }
  entries = {kRemoveClipsMenu, kSelectFollowingMenu, kUpdateFileMenu, 0};
  QString fileText;
  CAnimTrackAudio* track = _audioTrack.Get() ? _audioTrack.Get() : FindTrackAudio();
  const CKeyAudioAnim* audio = track && key >= 0 ? track->GetKeyAudio(static_cast<uint32_t>(key)) : nullptr;
  // Without a track, clip or file the text stays empty and the placeholder vanishes from the
  // entry. For a file named "voice.wav" the entry ends in " (voice.wav)".
  if (const CAudioEntry* entry = audio ? audio->GetAudioFile() : nullptr)
    fileText = QStringLiteral(" (") + entry->GetFileName() + QStringLiteral(")");
  // The callback is a new object handed over to the caller; without a dialog the caller's pointer
  // is untouched.
  if (dialog) callback = new CContextMenuAudioTimeline(dialog, fileText);
}
