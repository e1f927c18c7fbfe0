#pragma once
// The process-wide Cg context that the GL manager owns: a context handle and
// the three profiles its programs compile for. There is no Cg runtime on this
// platform; Cg programs are served by GLSL 4.50 ports, so the handle is a
// process-unique token rather than a runtime object, and a profile counts as
// supported when it is one of the profiles the ports cover.
//
// Created and destroyed by the manager (any thread); read by the rendering
// threads while the manager lives.

#include <cstdint>

#include "ulra/noncopyable.h"

namespace ulra::gl::cg {

using cg_context_handle = std::uintptr_t;  // 0 = none

inline constexpr std::int32_t profile_fragment = 7017;       // fragment programs
inline constexpr std::int32_t profile_vertex = 7018;         // vertex stages of `program`
inline constexpr std::int32_t profile_geometry = 7019;       // geometry stages of `program`
inline constexpr std::int32_t profile_vertex_legacy = 7011;  // stand-alone vertex programs

// True for the profiles the GLSL ports serve.
bool is_profile_supported(std::int32_t profile);
// True while `handle` names a live context.
bool is_context(cg_context_handle handle);
// A new live context handle.
cg_context_handle create_context();
// Ends a live context; false (nothing done) for an unknown handle.
bool destroy_context(cg_context_handle handle);

class context_holder : ulra::noncopyable {
 public:
  // Creates the context (assertion "context_ != 0" with "Failed to create Cg
  // context." on failure) and logs each unsupported profile at level 2.
  context_holder();
  // Ends the context; a context already gone is reported as the assertion
  // "false" with "Invalid Cg context.".
  ~context_holder();

  cg_context_handle get_context() const { return context_; }
  std::int32_t vertex_profile() const { return vertex_profile_; }
  std::int32_t geometry_profile() const { return geometry_profile_; }
  std::int32_t fragment_profile() const { return fragment_profile_; }

 private:
  cg_context_handle context_ = 0;
  std::int32_t vertex_profile_ = profile_vertex;
  std::int32_t geometry_profile_ = profile_geometry;
  std::int32_t fragment_profile_ = profile_fragment;
};

}  // namespace ulra::gl::cg
