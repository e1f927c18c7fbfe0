#pragma once
// The process-wide exit signal. It is emitted once, by the platform layer's
// quit routine, just before the process ends; listeners (the log manager
// among them) write out what they hold. Handlers run on the quitting thread.

#include "ulra/signal.h"

namespace ulra::system {

// Never destroyed, so tokens held by singletons that outlive static
// destruction stay valid.
inline signal<>& exit_signal() {
  static signal<>* s = new signal<>();
  return *s;
}

}  // namespace ulra::system
