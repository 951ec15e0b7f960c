#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Creates an audio layer in the current animation from a sound file (parameter: the path, a
// QString): the file is decoded into a new audio entry of the current character, the layer gets one
// clip at frame 0 playing it, its closing entry at the sound's length in frames; it is visible, does
// not loop, is named after the file and becomes the current layer. The character's audio object is
// made with its first audio layer. Run without parameters, it asks for the file first.
class CActionAudioStacker : public CUserAction {
  POM_USER_ACTION(CActionAudioStacker)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};

// Gives the clip at the current time of an audio layer a new sound file (parameters: the layer,
// `CAnimStack*`; the path, QString). The clip takes a default key (volume 1, not muted) with the new
// entry; a layer of one clip is renamed after the file. Nothing when no clip starts at the current
// time. Run without parameters, it does nothing.
class CActionAudioReplaceFile : public CUserAction {
  POM_USER_ACTION(CActionAudioReplaceFile)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec() { return true; }
  static void SelfExec() {}
};
