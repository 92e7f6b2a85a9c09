#pragma once

// While a command runs: the wait cursor, and the user's input (mouse, keys, wheel, drops, close
// requests) dropped as it arrives, so that nothing done during the work is run once it ends. Paint
// events and timers go on: Pump(), called at every progress step, lets them through. A modal dialog
// that the command opens gets its input and the arrow cursor as usual, and when it goes the windows
// under it are repainted at once, before the work goes on. States nest; the outermost one counts.
class QtBusyState {
 public:
  QtBusyState();
  ~QtBusyState();
  QtBusyState(const QtBusyState&) = delete;
  QtBusyState& operator=(const QtBusyState&) = delete;

  static bool Busy();
  // Handles the events waiting (input among them is dropped); nothing outside a busy state.
  static void Pump();
  // Paints every visible window now, without waiting for a turn of the event loop.
  static void RepaintWindows();
};
