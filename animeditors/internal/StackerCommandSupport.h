#pragma once
// What the Stacker's commands share: the layer they work on by default, the unit of their typed
// values, the key selection of a layer and the write-back of computed entry times. Runs on the
// thread of the running command.

#include <cstdint>
#include <vector>

class CAnimStack;
class CAnimStackSelection;
class QString;

namespace stackercommands {

// The layer the Stacker shows (the dialog manager's current stack), or null.
CAnimStack* CurrentStack();
// Frames to the displayed unit for `stack`: the time bar's "TimeUnit" and the frame rate of the
// layer's scene (frames without either).
float UnitFactorOf(const CAnimStack* stack);
// The frame of the time bar of the layer's scene (0 without a scene).
int32_t CurrentTimeOf(const CAnimStack* stack);
// The times of every entry of `stack`, in order.
std::vector<int32_t> TimesOf(const CAnimStack* stack);
// Writes `times` (one per entry) back: each entry whose time differs, in ascending order, through
// CAnimStack::TimeArraySetKeyTimeVirtual; then the time bar's frame when `current` differs from
// `previousCurrent`.
void WriteTimes(CAnimStack* stack, const std::vector<int32_t>& times, int32_t previousCurrent,
                int32_t current);
// Moves the time bar of the layer's scene to `frame`, when it is not there already.
void SetCurrentTime(CAnimStack* stack, int32_t frame);

// The layer's own key selection (its child), or null. Never the selection of another layer.
CAnimStackSelection* SelectionOf(const CAnimStack* stack);
// The same, made (one unselected byte per entry) and attached when the layer has none.
CAnimStackSelection* GetOrCreateSelection(CAnimStack* stack);

// Posts `text` as an error line of the log.
void LogError(const QString& text);

}  // namespace stackercommands
