#pragma once
// What a worker thread does when its body dies of an exception.
//
// The thread base sits below the configuration and the platform layer in the
// link order, so those install their parts here at start-up:
// - the configuration registers a query for its `restart_on_thread_crash`
//   setting (read at the moment of the crash, so later changes count);
// - the platform layer registers its restart routine (starts the program
//   again through its launcher and ends this process);
// - the product label ("<product> <version>") used in the reports of
//   non-standard exceptions.
// Until then the setting reads as off (the configuration's default), there
// is no restart routine and the label is empty (the framework holds no
// product name; the program sets it at start-up).
//
// Thread safety: all functions may be called from any thread; the hooks are
// atomics and the label is guarded by a mutex.

#include <string>

namespace ulra::threading {

using restart_query_fn = bool (*)();
// Argument: launcher path; empty means the default launcher.
using restart_routine_fn = void (*)(const std::string& launcher_path);

// nullptr restores the default (setting off).
void set_restart_on_thread_crash_query(restart_query_fn query) noexcept;
bool restart_on_thread_crash() noexcept;

// nullptr removes the routine. When the setting is on but no routine is
// installed, the crash is logged as not recoverable and the thread just ends.
void set_restart_routine(restart_routine_fn routine) noexcept;
restart_routine_fn restart_routine() noexcept;

void set_product_label(std::string label);
std::string product_label();

}  // namespace ulra::threading
