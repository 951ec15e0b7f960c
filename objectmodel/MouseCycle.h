#pragma once

#include <QPoint>

class QWidget;

// Tracks one mouse drag in a widget: a press becomes a drag once the pointer has moved 5 pixels
// in x or y from it (at once when immediate), the widget grabs the mouse for the drag (never when
// immediate), and each later move is turned into the movement since the previous move, or, with
// accumulate, since the point where the drag started. GUI thread only.
//
//   idle --BeginCycle--> running --move of 5 px (or any move when immediate)--> started
//   running/started --EndCycle, or CaptureLost when not immediate--> idle
class CMouseCycle {
 public:
  // The widget must outlive the tracker.
  explicit CMouseCycle(QWidget& widget);

  // Starts tracking a press at the widget point (x, y).
  void BeginCycle(int x, int y, bool immediate, bool accumulate);
  // Takes the widget coordinates of a mouse move. Returns true when (x, y) now hold a movement to
  // apply: unchanged when no cycle runs, the movement once the drag has started. Returns false for
  // the moves before the drag starts and for the move that starts it.
  bool CycleMouseMove(int& x, int& y);
  // Adds raw pointer deltas to the reference point; with accumulate, dx and dy become the sums.
  void OnRawInput(int& dx, int& dy);
  // Ends the cycle and releases the mouse grab taken for the drag.
  void EndCycle();
  // The widget lost the mouse: ends a cycle that is not immediate.
  void CaptureLost();

 private:
  QWidget& _widget;
  QPoint _pressPoint;  // global coordinates
  int _refX = 0;       // widget coordinates of the last move, or accumulated offsets
  int _refY = 0;
  bool _running = false;
  bool _started = false;
  bool _accumulate = false;
  bool _immediate = false;
};
