#pragma once
// One GLX rendering context bound to one X window (or, for worker contexts,
// to a small pbuffer of its own).
//
// Every context is created with a live context of the process as its share
// list, so texture, buffer, sync and program names are valid on all of them.
// Objects GL does not share (framebuffers, renderbuffers, queries, vertex
// array objects) are kept as per-context records in the three maps below,
// created on first use on a context and destroyed while that context is
// current.
//
// Threads: any thread may call any operation; a context is current on one
// thread at a time. Work posted with `post_command` runs on the thread that
// next makes the context current (after the thread map is updated), releases
// it (before the release) or swaps it (before the swap).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ulra/gl/gl_types.h"
#include "ulra/gl/swap_group.h"
#include "ulra/noncopyable.h"

namespace ulra::gl {

class gl_context;
class framebuffer_context_data;

// A per-context record of an object GL does not share between contexts.
class context_record {
 public:
  virtual ~context_record() = default;
  // The record's context can no longer be made current: forget the GL names
  // without deleting them (deleting them on another context would hit that
  // context's objects of the same names) and let the owner forget the record.
  virtual void abandon() = 0;
  // The owner is going away before the record (whose release was posted to
  // its context): the record must not reach back to the owner when it is
  // destroyed. Records that never reach an owner keep the default.
  virtual void detach() {}
};

// Fixed-function matrix stacks that a context may keep for its users.
struct gl_matrix_stack {
  gl_enum mode = 0;
  std::vector<std::array<double, 16>> matrices;
};

class gl_context_base : ulra::noncopyable {
 public:
  virtual ~gl_context_base() = default;

  // Creates the rendering context for `window`. A negative pixel format picks
  // the default 8-bit RGBA format of the window's visual. A null window only
  // loads the entry points and applies vsync. Returns the final `set_vsync`
  // result (false on drivers without swap control, such as Xvfb); callers
  // test `get_render_context` for success. `share` is accepted and unused:
  // every context shares with the process's first live context.
  virtual bool init(native_window window, bool vsync, int pixel_format, bool make_current,
                    gl_context* share = nullptr) = 0;
  // The pixel format (frame-buffer configuration id) of a context type for
  // this window, or -1.
  virtual int check_window_format(native_window window, int context_type) = 0;
  // True when both contexts exist and share names (they always do here).
  virtual bool share_lists(gl_context& other) = 0;
  virtual void destroy() = 0;

  // NVIDIA swap groups and barriers (swap_group.h): each operation returns
  // true on success; every failure is logged before it returns false. Call
  // them on the thread where the context is current.
  virtual bool join_swap_group(std::uint32_t group) = 0;
  virtual bool query_swap_group(std::uint32_t& group, std::uint32_t& barrier) = 0;
  virtual bool query_frame_count(std::uint32_t& count) = 0;
  virtual bool bind_swap_barrier(std::uint32_t group, std::uint32_t barrier) = 0;
  virtual bool reset_frame_count() = 0;
  virtual bool is_in_swap_group() const = 0;
  virtual bool is_bound_to_swap_barrier() const = 0;

  virtual bool make_current() = 0;
  virtual bool release_current() = 0;
  virtual bool swap_buffers() = 0;
  virtual bool is_vsync_enabled() = 0;
  virtual bool set_vsync(bool on) = 0;
  // The X Display and the GLXContext, as opaque pointers.
  virtual void* get_display_context() const = 0;
  virtual void* get_render_context() const = 0;

 protected:
  gl_matrix_stack projection_stack_{0x1701, {}};  // GL_PROJECTION
  gl_matrix_stack modelview_stack_{0x1700, {}};   // GL_MODELVIEW
};

class gl_context : public gl_context_base {
 public:
  using command = std::function<void()>;
  using record_map = std::unordered_map<const void*, std::unique_ptr<context_record>>;

  gl_context();
  ~gl_context() override;

  bool init(native_window window, bool vsync, int pixel_format, bool make_current,
            gl_context* share = nullptr) override;
  // A context without a window, drawing to a small pbuffer: the worker
  // contexts (upload thread, renderers, tests). Same result as `init`.
  bool init_offscreen(int pixel_format, bool make_current);
  int check_window_format(native_window window, int context_type) override;
  // The pixel format matching a context type: 0 8-bit RGBA (and any other
  // value not below), 1 multisampled 8-bit RGBA, 2 16-bit float RGBA, 3 10-bit
  // RGB with 2-bit alpha; -1 when the driver offers none.
  static int check_format(int context_type);
  bool share_lists(gl_context& other) override;
  void destroy() override;

  bool join_swap_group(std::uint32_t group) override;
  bool query_swap_group(std::uint32_t& group, std::uint32_t& barrier) override;
  bool query_frame_count(std::uint32_t& count) override;
  bool bind_swap_barrier(std::uint32_t group, std::uint32_t barrier) override;
  bool reset_frame_count() override;
  bool is_in_swap_group() const override { return in_swap_group_; }
  bool is_bound_to_swap_barrier() const override { return bound_to_swap_barrier_; }
  // Fetches this context's swap-group entry points and, when all six exist,
  // the process-wide maxima. Runs near the end of every initialisation.
  void load_swap_group_entry_points();
  // The highest swap group and barrier the driver accepts, written by the
  // last initialised context; 0 means not available.
  static std::uint32_t max_swap_group() { return s_max_swap_group_.load(); }
  static std::uint32_t max_swap_barrier() { return s_max_swap_barrier_.load(); }

  bool make_current() override;
  bool release_current() override;
  bool swap_buffers() override;
  bool is_vsync_enabled() override;
  bool set_vsync(bool on) override;
  void* get_display_context() const override { return display_; }
  void* get_render_context() const override { return render_context_; }
  native_window get_window() const { return window_; }

  void post_command(command cmd);
  void run_pending_commands();

  // Head of the chain of bound managed framebuffers on this context.
  framebuffer_context_data* get_bound_framebuffer() const { return bound_framebuffer_; }
  void set_bound_framebuffer(framebuffer_context_data* data) { bound_framebuffer_ = data; }

  // Per-context records, keyed by the owning object's address. The maps are
  // guarded by `data_mutex()` (recursive).
  std::recursive_mutex& data_mutex() { return data_mutex_; }
  record_map& framebuffer_records() { return context_data_fb_; }
  record_map& query_records() { return context_data_query_; }
  record_map& vertex_array_records() { return context_data_va_; }
  bool release_framebuffer_data(const void* object);
  bool release_query_data(const void* object);
  bool release_vertex_array_data(const void* object);
  // Frees the GL objects of this context's framebuffer records (all, or the
  // managed ones only), keeping the records. Runs with this context current.
  void release_framebuffers(bool managed_only);

  bool is_deep_colour() const { return deep_colour_.load(); }
  void set_deep_colour(bool on) { deep_colour_.exchange(on); }

  // The context current on the calling thread, or null.
  static gl_context* get_current_context();
  static bool is_current_context_last_swapped();
  static int context_count();

  // Runs GL work on shared names (textures, buffers, fences) where a context
  // of the share group is current: at once when the calling thread has one,
  // otherwise posted to a live context of the group. Dropped, when no context
  // lives any more (the names went with the share group).
  static void run_on_share_group(command work);

 private:
  bool create_render_context(int pixel_format, bool offscreen, bool make_current_flag);
  void finish_init(bool vsync);
  void clear_records(record_map& map, bool delete_gl);
  bool release_record(record_map& map, const void* object, const char* assertion, const char* message,
                      const char* debug_text);

  native_window window_ = 0;
  void* display_ = nullptr;         // Display*
  unsigned long drawable_ = 0;      // GLXDrawable: the window or the pbuffer
  unsigned long pbuffer_ = 0;       // owned GLXPbuffer of an offscreen context
  void* render_context_ = nullptr;  // GLXContext
  bool in_swap_group_ = false;
  bool bound_to_swap_barrier_ = false;
  swap_group_functions swap_group_;
  static inline std::atomic<std::uint32_t> s_max_swap_group_{0};
  static inline std::atomic<std::uint32_t> s_max_swap_barrier_{0};
  std::atomic<bool> deep_colour_{false};
  std::recursive_mutex commands_mutex_;
  std::vector<command> commands_;
  framebuffer_context_data* bound_framebuffer_ = nullptr;
  std::recursive_mutex data_mutex_;
  record_map context_data_fb_;
  record_map context_data_query_;
  record_map context_data_va_;
  void* swap_interval_ = nullptr;  // glXSwapIntervalEXT or null
  // The thread the context is current on. GLX on Mesa lets two threads make
  // one context current at once; like WGL, this class refuses the second.
  std::atomic<std::thread::id> current_thread_{};
};

}  // namespace ulra::gl
