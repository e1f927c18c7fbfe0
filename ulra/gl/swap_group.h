#pragma once
// The NV swap-group extension as one context sees it: joining a window's
// drawable to a swap group, binding the group to a swap barrier (which the
// frame-lock hardware spans across machines) and the barrier's frame counter.
//
// `gl_context` fetches one `swap_group_functions` per context while it is
// initialised (`load_swap_group_entry_points`) and makes every swap-group call
// through it. The default loader offers GLX_NV_swap_group when the X server's
// GLX lists it (NVIDIA drivers with Quadro Sync); Mesa does not, so every
// entry point is empty and the context takes its "not available" paths.
// Tests install a loader of their own to drive the present-hardware logic.

#include <cstdint>
#include <functional>

namespace ulra::gl {

// The six entry points of one context; an empty one is absent from the
// driver. Each returns the driver's success flag.
struct swap_group_functions {
  std::function<bool(std::uint32_t& max_groups, std::uint32_t& max_barriers)> query_max_swap_groups;
  std::function<bool(std::uint32_t group)> join_swap_group;
  std::function<bool(std::uint32_t& group, std::uint32_t& barrier)> query_swap_group;
  std::function<bool(std::uint32_t group, std::uint32_t barrier)> bind_swap_barrier;
  std::function<bool(std::uint32_t& count)> query_frame_count;
  std::function<bool()> reset_frame_count;
};

// Makes the entry points for a context's X display (a Display*) and drawable.
using swap_group_loader = std::function<swap_group_functions(void* display, unsigned long drawable)>;

// The GLX_NV_swap_group entry points, or all empty when GLX lacks the
// extension.
swap_group_functions glx_swap_group_functions(void* display, unsigned long drawable);

// Installs the loader used by later context initialisations and returns the
// previous one; an empty loader restores the GLX one. Called at start-up or
// by tests, before the contexts it concerns are initialised.
swap_group_loader set_swap_group_loader(swap_group_loader loader);
swap_group_functions load_swap_group_functions(void* display, unsigned long drawable);

}  // namespace ulra::gl
