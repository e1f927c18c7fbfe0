#pragma once
// Render targets: textures drawn into through framebuffer objects. FBOs and
// renderbuffers are not shared between contexts, so a framebuffer keeps one
// record per context it was used on (`framebuffer_context_data`, owned by
// the context's map), created lazily by the first operation there and
// destroyed on that context's thread when the framebuffer dies.
//
// Callers bracket drawing as bind, attach (and attach_depth), push_viewport,
// draw, pop_viewport, resolve when multisampled, unbind. All of them act on
// the record of the context current on the calling thread.

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "ulra/gl/context_record_owner.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/texture.h"
#include "ulra/noncopyable.h"

namespace ulra::gl {

class framebuffer;

class framebuffer_context_data : public context_record {
 public:
  static constexpr std::uint32_t max_color_attachments = 8;
  static constexpr std::uint32_t max_renderbuffers = 10;

  framebuffer_context_data(gl_context* context, framebuffer* fb);
  // Deletes the GL objects (the context is current) and, unless detached,
  // leaves the framebuffer's list of contexts.
  ~framebuffer_context_data() override;
  void abandon() override;
  void detach() override { detached_ = true; }

  void bind();
  void unbind();
  void attach(const texture& tex, std::uint32_t attachment, std::int32_t layer);
  void attach_depth();
  void detach(std::uint32_t attachment);
  void detach_depth();
  void resolve();
  void push_viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void pop_viewport();
  void create_renderbuffer(std::uint32_t index, gl_enum internal_format);
  void delete_gl_objects();

  std::int32_t samples() const { return samples_; }
  bool is_managed() const { return managed_; }
  bool is_bound() const { return is_bound_; }
  gl_uint read_fbo() const { return read_fbo_; }
  gl_uint draw_fbo() const { return draw_fbo_; }
  gl_uint renderbuffer(std::uint32_t slot) const { return renderbuffers_[slot]; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  gl_context* context_;
  framebuffer* fb;
  bool detached_ = false;

 private:
  bool managed_ = false;
  std::int32_t samples_ = 0;
  gl_uint read_fbo_ = 0, draw_fbo_ = 0;
  std::int32_t saved_read_binding_ = 0, saved_draw_binding_ = 0;
  framebuffer_context_data* previous_bound_ = nullptr;
  bool is_bound_ = false;
  std::uint32_t width_ = 0, height_ = 0;
  std::array<bool, max_renderbuffers> renderbuffer_ready_{};
  std::array<gl_uint, max_renderbuffers> renderbuffers_{};
  std::array<std::int32_t, 4> viewport_{};
  std::vector<std::array<std::int32_t, 4>> viewport_stack_;
};

class framebuffer : ulra::noncopyable {
 public:
  using context_data = framebuffer_context_data;
  static constexpr std::uint32_t max_color_attachments = context_data::max_color_attachments;

  // Creates no GL object.
  explicit framebuffer(std::int32_t samples = 0, bool managed = true);
  // Releases the record on every context: at once on the current one,
  // through a posted command on the others.
  ~framebuffer();

  void bind();
  void unbind();
  // Attaches at GL_COLOR_ATTACHMENT0 + attachment (`layer`: slice of a 3-D
  // texture) and keeps the texture when valid.
  void attach(const texture& tex, std::uint32_t attachment = 0, std::int32_t layer = 0);
  void attach_only(const texture& tex, std::uint32_t attachment = 0, std::int32_t layer = 0);
  void attach_depth();
  void detach(std::uint32_t attachment = 0);
  void detach_depth();
  void resolve();
  void push_viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void pop_viewport();
  // Frees the GL objects on every context, keeping the records.
  void release_gl_objects();
  // Renders `src` into `dst` (reallocated to `src`'s shape when needed).
  void copy_tex(texture& src, texture& dst);

  std::int32_t get_samples() const { return samples_; }
  bool is_managed() const { return managed_; }
  texture_rectangle& get_texture() { return texture_; }
  const texture_rectangle& get_texture() const { return texture_; }
  std::set<gl_context*> contexts() const;

  // This framebuffer's record on `context`, created when missing.
  context_data* context_data_for(gl_context* context);
  // The record on the calling thread's current context; null (reported as
  // "context") without one.
  context_data* current_context_data();

  // Called by a record that is destroyed: the framebuffer forgets its context.
  void remove_context(gl_context* context);
  void add_context(gl_context* context);

  // At shutdown: releases the GL objects of the managed framebuffers and
  // reports framebuffers still alive.
  static void free_managed_framebuffers();
  static std::size_t framebuffer_count();

 private:
  context_record_owner records_{this, &gl_context::framebuffer_records, &gl_context::release_framebuffer_data};
  bool managed_;
  std::int32_t samples_;
  texture_rectangle texture_{true};
};

}  // namespace ulra::gl
