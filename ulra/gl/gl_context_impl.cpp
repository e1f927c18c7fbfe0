// GLX back end of gl_context: format choice, context creation with sharing,
// current-context bookkeeping, posted commands, swaps and teardown.
//
// This file talks to GLX and GL 1.x only; it deliberately does not include
// GLEW (whose GLX wrappers need a current context before they work).

// clang-format off
#include <GL/glx.h>  // before glext.h, which needs the GL types
#include <GL/glext.h>
// clang-format on

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/gl_hooks.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/x11_support.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

const char* const k_module = "gl.context";

// --- X connection and error capture -----------------------------------------

thread_local int t_last_x_error = 0;
thread_local std::string t_last_x_error_text;

int on_x_error(Display* dpy, XErrorEvent* event) {
  char text[256] = {};
  XGetErrorText(dpy, event->error_code, text, sizeof text);
  t_last_x_error = event->error_code;
  std::ostringstream out;
  out << text << " (X error " << static_cast<int>(event->error_code) << ", request "
      << static_cast<int>(event->request_code) << "." << static_cast<int>(event->minor_code) << ")";
  t_last_x_error_text = out.str();
  return 0;
}

// --- process-wide context state ---------------------------------------------
// Built on first use and never destroyed, so contexts destroyed at process
// exit still find them.

std::recursive_mutex& glx_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::set<gl_context*>& all_contexts() {
  static auto* s = new std::set<gl_context*>();
  return *s;
}
std::recursive_mutex& current_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::map<std::thread::id, gl_context*>& current_contexts() {
  static auto* m = new std::map<std::thread::id, gl_context*>();
  return *m;
}
std::atomic<int> g_context_count{0};
std::atomic<void*> g_last_swapped{nullptr};
std::once_flag g_limits_once;

bool debug_output() {
  return debug_settings().get_debug_output();
}

bool has_glx_extension(Display* dpy, const char* name) {
  const char* list = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
  if (!list) return false;
  std::istringstream words(list);
  std::string word;
  while (words >> word)
    if (word == name) return true;
  return false;
}

int fb_attrib(Display* dpy, GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(dpy, config, attribute, &value);
  return value;
}

GLXFBConfig find_config_by_id(Display* dpy, int id) {
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(dpy, DefaultScreen(dpy), &count);
  GLXFBConfig found = nullptr;
  for (int i = 0; i < count && !found; ++i)
    if (fb_attrib(dpy, configs[i], GLX_FBCONFIG_ID) == id) found = configs[i];
  if (configs) XFree(configs);
  return found;
}

// Attribute list of a context type; `bits` receives the wanted colour sizes.
std::vector<int> format_attributes(int context_type, bool pbuffer, std::array<int, 4>& bits) {
  std::vector<int> a = {
      GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, pbuffer ? (GLX_PBUFFER_BIT | GLX_WINDOW_BIT) : GLX_WINDOW_BIT,
      GLX_DEPTH_SIZE,   16,   GLX_STENCIL_SIZE,  8,
      GLX_DOUBLEBUFFER, True};
  if (context_type == 2) {
    a.insert(a.end(), {GLX_RENDER_TYPE, GLX_RGBA_FLOAT_BIT_ARB});
    bits = {16, 16, 16, 16};
  } else if (context_type == 3) {
    a.insert(a.end(), {GLX_RENDER_TYPE, GLX_RGBA_BIT});
    bits = {10, 10, 10, 2};
  } else {
    a.insert(a.end(), {GLX_RENDER_TYPE, GLX_RGBA_BIT});
    bits = {8, 8, 8, 8};
  }
  a.insert(a.end(), {GLX_RED_SIZE, bits[0], GLX_GREEN_SIZE, bits[1], GLX_BLUE_SIZE, bits[2], GLX_ALPHA_SIZE, bits[3]});
  if (context_type == 1) a.insert(a.end(), {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 4});
  a.push_back(None);
  return a;
}

// The matching configuration with exactly the wanted colour sizes when there
// is one (GLX sorts deeper formats first), else the first match.
GLXFBConfig choose_config(Display* dpy, int context_type, bool pbuffer, VisualID visual = 0) {
  std::array<int, 4> bits{};
  const auto attributes = format_attributes(context_type, pbuffer, bits);
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), attributes.data(), &count);
  GLXFBConfig chosen = nullptr;
  for (int pass = 0; pass < 2 && !chosen; ++pass) {
    for (int i = 0; i < count && !chosen; ++i) {
      if (visual && static_cast<VisualID>(fb_attrib(dpy, configs[i], GLX_VISUAL_ID)) != visual) continue;
      const bool exact = fb_attrib(dpy, configs[i], GLX_RED_SIZE) == bits[0] &&
                         fb_attrib(dpy, configs[i], GLX_GREEN_SIZE) == bits[1] &&
                         fb_attrib(dpy, configs[i], GLX_BLUE_SIZE) == bits[2] &&
                         fb_attrib(dpy, configs[i], GLX_ALPHA_SIZE) == bits[3];
      if (exact || pass == 1) chosen = configs[i];
    }
  }
  if (configs) XFree(configs);
  return chosen;
}

using create_context_attribs_fn = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using swap_interval_fn = void (*)(Display*, GLXDrawable, int);

// Any live render context of the process: the share list of new contexts.
GLXContext share_root() {
  std::lock_guard lock(glx_mutex());
  for (gl_context* c : all_contexts())
    if (c->get_render_context()) return static_cast<GLXContext>(c->get_render_context());
  return nullptr;
}

}  // namespace

// --- x11 helpers ---------------------------------------------------------------

namespace x11 {

Display* display() {
  static Display* dpy = [] {
    XInitThreads();
    XSetErrorHandler(&on_x_error);
    Display* opened = XOpenDisplay(nullptr);
    if (opened) install_dpi_source();
    return opened;
  }();
  return dpy;
}

std::string last_error_text() {
  return t_last_x_error_text;
}
int last_error_code() {
  return t_last_x_error;
}
void clear_last_error() {
  t_last_x_error = 0;
  t_last_x_error_text.clear();
}

XVisualInfo* visual_for_format(int pixel_format) {
  Display* dpy = display();
  if (!dpy) return nullptr;
  GLXFBConfig config = pixel_format >= 0 ? find_config_by_id(dpy, pixel_format) : choose_config(dpy, 0, true);
  if (!config) config = choose_config(dpy, 0, false);
  return config ? glXGetVisualFromFBConfig(dpy, config) : nullptr;
}

}  // namespace x11

// --- gl_context ------------------------------------------------------------------

gl_context::gl_context() {
  // The settings file keeps the two error flags of the GL layer.
  static std::once_flag linked;
  std::call_once(linked, [] {
    config_singleton::link_gl_error_flags(&get_prompt_on_error, &set_prompt_on_error, &get_break_on_error,
                                          &set_break_on_error);
  });
  ++g_context_count;
  std::lock_guard lock(glx_mutex());
  all_contexts().insert(this);
}

gl_context::~gl_context() {
  --g_context_count;
  destroy();
  {
    std::lock_guard lock(glx_mutex());
    all_contexts().erase(this);
  }
  // No thread may keep finding a destroyed context as its current one.
  std::lock_guard lock(current_mutex());
  for (auto it = current_contexts().begin(); it != current_contexts().end();)
    it = it->second == this ? current_contexts().erase(it) : std::next(it);
}

int gl_context::context_count() {
  return g_context_count.load();
}

int gl_context::check_window_format(native_window window, int context_type) {
  (void)window;  // X windows take their visual at creation; the format is per screen
  display_ = x11::display();
  return check_format(context_type);
}

int gl_context::check_format(int context_type) {
  Display* dpy = x11::display();
  if (!dpy) return -1;
  if (context_type == 1 && !has_glx_extension(dpy, "GLX_ARB_multisample")) return -1;
  GLXFBConfig config = choose_config(dpy, context_type, false);
  if (!config) {
    log_info << log_module(k_module)
             << "OPENGL FAILED to find a suitable pixel_format for context_type: " << context_type;
    return -1;
  }
  const int id = fb_attrib(dpy, config, GLX_FBCONFIG_ID);
  if (debug_output())
    log_info << log_module(k_module) << "OPENGL Found pixel_format: " << id << " for context_type: " << context_type;
  return id;
}

bool gl_context::init(native_window window, bool vsync, int pixel_format, bool make_current_flag, gl_context*) {
  if (window) {
    window_ = window;
    create_render_context(pixel_format, false, make_current_flag);
  }
  finish_init(vsync);
  return set_vsync(vsync);
}

bool gl_context::init_offscreen(int pixel_format, bool make_current_flag) {
  create_render_context(pixel_format, true, make_current_flag);
  finish_init(false);
  return set_vsync(false);
}

bool gl_context::create_render_context(int pixel_format, bool offscreen, bool make_current_flag) {
  Display* dpy = x11::display();
  display_ = dpy;
  if (!dpy) {
    log_error << log_module(k_module) << "init() : no X display available.";
    return false;
  }

  // The format: X windows take their visual at creation, so a window-bound
  // context uses a format of the window's visual (the requested one when it
  // has that visual).
  GLXFBConfig config = nullptr;
  VisualID window_visual = 0;
  if (!offscreen) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, static_cast<Window>(window_), &attributes) && attributes.visual)
      window_visual = XVisualIDFromVisual(attributes.visual);
  }
  if (pixel_format >= 0) {
    config = find_config_by_id(dpy, pixel_format);
    const bool usable =
        config && (offscreen ? (fb_attrib(dpy, config, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) != 0
                             : static_cast<VisualID>(fb_attrib(dpy, config, GLX_VISUAL_ID)) == window_visual);
    if (!usable) {
      log_error << log_module(k_module) << "init() : SetPixelFormat failed : pixel format " << pixel_format
                << (offscreen ? " cannot draw to a pbuffer" : " does not match the window's visual");
      config = nullptr;
    }
  }
  if (!config) config = choose_config(dpy, 0, offscreen, window_visual);
  if (!config) config = choose_config(dpy, 0, offscreen);
  if (!config) {
    log_error << log_module(k_module) << "init() : no frame-buffer configuration for the window.";
    return false;
  }

  const int alpha_bits = fb_attrib(dpy, config, GLX_ALPHA_SIZE);
  if (ULRA_ASSERT_MSG(alpha_bits > 0, "init() - failed to find a context with *any* alpha bits - ") && alpha_bits < 8)
    log_warning << log_module(k_module) << "init() - limited alpha support. Only " << alpha_bits
                << " bits of alpha are available for the selected context.";
  if (debug_output()) {
    log_info << log_module(k_module) << "GL Context Format: "
             << "\nformat : " << fb_attrib(dpy, config, GLX_FBCONFIG_ID)
             << "\nColorsBits : " << fb_attrib(dpy, config, GLX_BUFFER_SIZE) << "\nAlphaBits : " << alpha_bits
             << "\nDepthBits : " << fb_attrib(dpy, config, GLX_DEPTH_SIZE)
             << "\nStencilBits : " << fb_attrib(dpy, config, GLX_STENCIL_SIZE)
             << "\niPixelType: " << fb_attrib(dpy, config, GLX_RENDER_TYPE)
             << "\ncRedBits: " << fb_attrib(dpy, config, GLX_RED_SIZE)
             << "\ncGreenBits: " << fb_attrib(dpy, config, GLX_GREEN_SIZE)
             << "\ncBlueBits: " << fb_attrib(dpy, config, GLX_BLUE_SIZE)
             << "\ncAccumBits: " << fb_attrib(dpy, config, GLX_ACCUM_RED_SIZE)
             << "\ncAuxBuffers: " << fb_attrib(dpy, config, GLX_AUX_BUFFERS)
             << "\niLayerType: " << fb_attrib(dpy, config, GLX_LEVEL);
  }

  if (offscreen) {
    const int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
    std::lock_guard lock(glx_mutex());
    x11::clear_last_error();
    pbuffer_ = glXCreatePbuffer(dpy, config, pbuffer_attributes);
    XSync(dpy, False);
    if (!pbuffer_ || x11::last_error_code()) {
      log_error << log_module(k_module) << "init() : glXCreatePbuffer failed : " << x11::last_error_text();
      pbuffer_ = 0;
      return false;
    }
    drawable_ = pbuffer_;
  } else {
    drawable_ = window_;
  }

  GLXContext previous = glXGetCurrentContext();
  GLXDrawable previous_draw = glXGetCurrentDrawable();
  GLXDrawable previous_read = glXGetCurrentReadDrawable();

  // A versioned compatibility context of the configured version; where the
  // driver does not offer it (Mesa llvmpipe stops at 4.5), the next lower
  // 4.x versions down to 4.5.
  auto create_attribs = reinterpret_cast<create_context_attribs_fn>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  GLXContext context = nullptr;
  const int major = debug_settings().major_version();
  const bool debug_context = debug_settings().get_debug_context();
  if (ULRA_ASSERT_MSG(create_attribs != nullptr, "Could not retrieve address of glXCreateContextAttribsARB().")) {
    const int first_minor = debug_settings().minor_version();
    for (int minor = first_minor; !context && minor >= (major == 4 ? std::min(first_minor, 5) : first_minor); --minor) {
      const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                major,
                                GLX_CONTEXT_MINOR_VERSION_ARB,
                                minor,
                                GLX_CONTEXT_PROFILE_MASK_ARB,
                                GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                GLX_CONTEXT_FLAGS_ARB,
                                debug_context ? GLX_CONTEXT_DEBUG_BIT_ARB : 0,
                                None};
      std::lock_guard lock(glx_mutex());
      x11::clear_last_error();
      context = create_attribs(dpy, config, share_root(), True, attributes);
      XSync(dpy, False);
      if (context && x11::last_error_code()) context = nullptr;
      if (context && debug_output())
        log_info << log_module(k_module) << "OPENGL New Context : " << static_cast<void*>(context);
      if (context && minor != first_minor)
        log_info << log_module(k_module) << "OpenGL " << major << "." << first_minor << " is not available; using "
                 << major << "." << minor << ".";
      if (context) {
        const bool ok = glXMakeContextCurrent(dpy, drawable_, drawable_, context);
        if (!ULRA_ASSERT_MSG(ok, "Could not activate OpenGL context.")) {
          glXDestroyContext(dpy, context);
          context = nullptr;
          break;
        }
        if (debug_output())
          log_info << log_module(k_module) << "Activated OpenGL " << major << "." << minor
                   << (debug_context ? " (Debug)" : "") << " context.";
      }
    }
  }
  ULRA_ASSERT_MSG(context != nullptr, "Could not allocate OpenGL context.");
  if (!context) {
    log_warning << log_module(k_module) << "Could not activate full OpenGL context ; using generic one.";
    std::lock_guard lock(glx_mutex());
    x11::clear_last_error();
    context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, share_root(), True);
    XSync(dpy, False);
    if (!context || x11::last_error_code() || !glXMakeContextCurrent(dpy, drawable_, drawable_, context)) {
      log_error << log_module(k_module) << "init() : no OpenGL context could be created : " << x11::last_error_text();
      if (context) glXDestroyContext(dpy, context);
      return false;
    }
  }
  {
    std::lock_guard lock(glx_mutex());
    render_context_ = context;
  }

  if (debug_context) {
    using control_fn = void (*)(GLenum, GLenum, GLenum, GLsizei, const GLuint*, GLboolean);
    using callback_fn = void (*)(GLDEBUGPROC, const void*);
    auto control =
        reinterpret_cast<control_fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glDebugMessageControl")));
    auto install =
        reinterpret_cast<callback_fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glDebugMessageCallback")));
    if (ULRA_ASSERT_MSG(control != nullptr, "Could not retrieve address of glDebugMessageControl()."))
      control(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    if (ULRA_ASSERT_MSG(install != nullptr, "Could not retrieve address of glDebugMessageCallback()."))
      install(reinterpret_cast<GLDEBUGPROC>(&debug_output_callback), this);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glEnable(GL_DEBUG_OUTPUT);
  }

  // The process-wide set-up needs a current context; GLX needs it to be this
  // thread's, so it runs here, before the earlier context is restored.
  std::call_once(g_limits_once, [] { query_gl_limits(); });
  init_glew();
  debug_settings().apply();

  // The new context is current on this thread now; leave it so only when
  // asked, otherwise put back what the thread had.
  if (make_current_flag) {
    if (debug_output())
      log_info << log_module(k_module) << "Context : " << render_context_ << " - make current upon creation";
    make_current();
  } else {
    std::lock_guard lock(glx_mutex());
    if (previous) {
      if (debug_output())
        log_info << log_module(k_module) << "Original Context : " << static_cast<void*>(previous)
                 << " - make current upon creation";
      glXMakeContextCurrent(dpy, previous_draw, previous_read, previous);
    } else {
      glXMakeContextCurrent(dpy, None, None, nullptr);
    }
  }
  return true;
}

void gl_context::finish_init(bool) {
  Display* dpy = x11::display();
  display_ = dpy;
  load_swap_group_entry_points();
  swap_interval_ = nullptr;
  if (dpy && has_glx_extension(dpy, "GLX_EXT_swap_control")) {
    swap_interval_ =
        reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    ULRA_ASSERT(swap_interval_ != nullptr);
  }
}

bool gl_context::set_vsync(bool on) {
  if (!swap_interval_ || !drawable_ || !display_) return false;
  reinterpret_cast<swap_interval_fn>(swap_interval_)(static_cast<Display*>(display_), drawable_, on ? 1 : 0);
  return true;
}

bool gl_context::is_vsync_enabled() {
  if (!swap_interval_ || !drawable_ || !display_) return false;
  unsigned int interval = 0;
  glXQueryDrawable(static_cast<Display*>(display_), drawable_, GLX_SWAP_INTERVAL_EXT, &interval);
  return interval > 0;
}

bool gl_context::share_lists(gl_context& other) {
  // Sharing is fixed at creation: every context is created with a live
  // context of the process as its share list.
  return render_context_ != nullptr && other.render_context_ != nullptr;
}

bool gl_context::make_current() {
  Display* dpy = static_cast<Display*>(display_);
  constexpr int attempts = 10;
  bool ok = false;
  for (int attempt = 1; attempt <= attempts && !ok; ++attempt) {
    {
      std::lock_guard lock(glx_mutex());
      x11::clear_last_error();
      const std::thread::id holder = current_thread_.load();
      if (holder != std::thread::id() && holder != std::this_thread::get_id()) {
        t_last_x_error_text = "the context is current on another thread";
        ok = false;
      } else {
        ok = dpy && render_context_ &&
             glXMakeContextCurrent(dpy, drawable_, drawable_, static_cast<GLXContext>(render_context_));
        if (ok && dpy) {
          XSync(dpy, False);
          ok = x11::last_error_code() == 0;
        }
        if (ok) current_thread_.store(std::this_thread::get_id());
      }
    }
    if (ok && attempt > 1)
      log_warning << log_module(k_module) << "make_current : wglMakeCurrent() succeeded (attempt " << attempt << "/"
                  << attempts << ")";
    if (!ok)
      log_warning << log_module(k_module) << "make_current : wglMakeCurrent() failed (attempt " << attempt << "/"
                  << attempts << ") : " << x11::last_error_text();
  }
  ULRA_ASSERT(ok);
  if (!ok) {
    log_error << log_module(k_module) << "make_current : wglMakeCurrent() failed.";
    return false;
  }
  {
    std::lock_guard lock(current_mutex());
    gl_context*& slot = current_contexts()[std::this_thread::get_id()];
    if (slot && slot != this) slot->current_thread_.store(std::thread::id());
    slot = this;
  }
  run_pending_commands();
  return true;
}

bool gl_context::release_current() {
  run_pending_commands();
  Display* dpy = x11::display();
  bool ok = false;
  {
    std::lock_guard lock(glx_mutex());
    ok = dpy && glXMakeContextCurrent(dpy, None, None, nullptr);
  }
  if (!ok) {
    log_error << log_module(k_module)
              << "release_current : wglMakeCurrent( NULL , NULL ) failed : " << x11::last_error_text();
    return false;
  }
  std::lock_guard lock(current_mutex());
  auto it = current_contexts().find(std::this_thread::get_id());
  if (it != current_contexts().end()) {
    it->second->current_thread_.store(std::thread::id());
    current_contexts().erase(it);
  }
  return true;
}

bool gl_context::swap_buffers() {
  run_pending_commands();
  gl_hooks::instance()->trigger(2);
  struct after_swap {
    ~after_swap() {
      gl_hooks::instance()->trigger(3);
      gl_hooks::instance()->trigger(4);
    }
  } guard;
  g_last_swapped.store(render_context_);
  if (!display_ || !drawable_ || !render_context_) {
    log_error << log_module(k_module) << "swap_buffers : SwapBuffers() failed : no drawable";
    return false;
  }
  glXSwapBuffers(static_cast<Display*>(display_), drawable_);
  return true;
}

bool gl_context::is_current_context_last_swapped() {
  GLXContext current = glXGetCurrentContext();
  return current != nullptr && current == g_last_swapped.load();
}

void gl_context::post_command(command cmd) {
  if (!ULRA_ASSERT_MSG(render_context_, "Command sent to an invalid gl_context.")) return;
  std::lock_guard lock(commands_mutex_);
  commands_.push_back(std::move(cmd));
}

void gl_context::run_pending_commands() {
  std::vector<command> batch;
  {
    std::lock_guard lock(commands_mutex_);
    batch.swap(commands_);
  }
  for (auto& cmd : batch)
    if (cmd) cmd();
}

gl_context* gl_context::get_current_context() {
  std::lock_guard lock(current_mutex());
  auto it = current_contexts().find(std::this_thread::get_id());
  return it == current_contexts().end() ? nullptr : it->second;
}

void gl_context::run_on_share_group(command work) {
  if (get_current_context() || glXGetCurrentContext()) {
    work();
    return;
  }
  std::lock_guard lock(glx_mutex());
  for (gl_context* c : all_contexts()) {
    if (c->render_context_) {
      c->post_command(std::move(work));
      return;
    }
  }
}

void gl_context::clear_records(record_map& map, bool delete_gl) {
  std::lock_guard lock(data_mutex_);
  if (!delete_gl)
    for (auto& [object, record] : map)
      if (record) record->abandon();
  // Records may call back into the maps (release paths): move them out first.
  record_map doomed;
  doomed.swap(map);
  doomed.clear();
}

bool gl_context::release_record(record_map& map, const void* object, const char* assertion, const char* message,
                                const char* debug_text) {
  std::unique_ptr<context_record> record;
  {
    std::lock_guard lock(data_mutex_);
    auto it = map.find(object);
    if (!assert_handler(it != map.end(), assertion, __FILE__, __LINE__)) {
      ULRA_ASSERT_MSG(false, message);
      return false;
    }
    record = std::move(it->second);
    map.erase(it);
    record.reset();
  }
  if (debug_text && debug_output())
    log_info << log_module(k_module) << "Context " << static_cast<const void*>(this) << debug_text << object;
  return true;
}

bool gl_context::release_framebuffer_data(const void* object) {
  return release_record(context_data_fb_, object, "iter != context_data_fb_.end()",
                        "Trying to destroy context data for a non-existing framebuffer.",
                        " released data for framebuffer ");
}

bool gl_context::release_query_data(const void* object) {
  return release_record(context_data_query_, object, "iter != context_data_query_.end()",
                        "Trying to destroy context data for a non-existing query.", nullptr);
}

bool gl_context::release_vertex_array_data(const void* object) {
  return release_record(context_data_va_, object, "iter != context_data_va_.end()",
                        "Trying to destroy context data for a non-existing vertex_array.",
                        " released data for vertex_array ");
}

void gl_context::destroy() {
  if (render_context_) {
    gl_context* previous = get_current_context();
    bool current = false;
    if (previous == this) {
      previous = nullptr;
      current = true;
    } else {
      current = make_current();
    }
    gl_hooks::instance()->trigger(5);
    if (current) {
      clear_records(context_data_fb_, true);
      clear_records(context_data_query_, true);
      clear_records(context_data_va_, true);
      bound_framebuffer_ = nullptr;
      release_current();
    } else {
      // Deleting these names on whatever context this thread holds would
      // delete that context's objects of the same names.
      log_error << log_module(k_module)
                << "destroy : the context could not be made current; its per-context objects are detached without "
                   "deletion.";
      clear_records(context_data_fb_, false);
      clear_records(context_data_query_, false);
      clear_records(context_data_va_, false);
      bound_framebuffer_ = nullptr;
      std::lock_guard lock(commands_mutex_);
      if (!commands_.empty())
        log_error << log_module(k_module) << "destroy : " << commands_.size()
                  << " posted commands dropped; the context could not be made current.";
      commands_.clear();
    }
    {
      std::lock_guard lock(glx_mutex());
      // A context still current on another thread (and its pbuffer) is left
      // to the process: Mesa's deferred destruction of such a context breaks
      // the release on that thread.
      if (current) {
        glXDestroyContext(static_cast<Display*>(display_), static_cast<GLXContext>(render_context_));
        if (pbuffer_) glXDestroyPbuffer(static_cast<Display*>(display_), pbuffer_);
      }
      render_context_ = nullptr;
      pbuffer_ = 0;
      drawable_ = 0;
    }
    if (previous) previous->make_current();
  }
  window_ = 0;
}

// --- swap groups -------------------------------------------------------------
// Records carry no module name; level 0 traces the steps, level 2 the
// failures.

namespace {

using join_fn = Bool (*)(Display*, GLXDrawable, GLuint);
using bind_fn = Bool (*)(Display*, GLuint, GLuint);
using query_group_fn = Bool (*)(Display*, GLXDrawable, GLuint*, GLuint*);
using query_max_fn = Bool (*)(Display*, int, GLuint*, GLuint*);
using query_count_fn = Bool (*)(Display*, int, GLuint*);
using reset_count_fn = Bool (*)(Display*, int);

template <class F>
F glx_entry(const char* name) {
  return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

std::mutex& loader_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
swap_group_loader& installed_loader() {
  static auto* l = new swap_group_loader();
  return *l;
}

}  // namespace

swap_group_functions glx_swap_group_functions(void* display, unsigned long drawable) {
  swap_group_functions f;
  auto* dpy = static_cast<Display*>(display);
  // Without the extension in the list, GLX may still hand out dispatch stubs
  // for the names; they must not be called.
  if (!dpy || !has_glx_extension(dpy, "GLX_NV_swap_group")) return f;
  const int screen = DefaultScreen(dpy);
  if (auto q = glx_entry<query_max_fn>("glXQueryMaxSwapGroupsNV"))
    f.query_max_swap_groups = [=](std::uint32_t& groups, std::uint32_t& barriers) {
      GLuint g = 0, b = 0;
      const bool ok = q(dpy, screen, &g, &b) != False;
      groups = g;
      barriers = b;
      return ok;
    };
  if (auto j = glx_entry<join_fn>("glXJoinSwapGroupNV"))
    f.join_swap_group = [=](std::uint32_t group) { return j(dpy, drawable, group) != False; };
  if (auto q = glx_entry<query_group_fn>("glXQuerySwapGroupNV"))
    f.query_swap_group = [=](std::uint32_t& group, std::uint32_t& barrier) {
      GLuint g = 0, b = 0;
      if (q(dpy, drawable, &g, &b) == False) return false;
      group = g;
      barrier = b;
      return true;
    };
  if (auto b = glx_entry<bind_fn>("glXBindSwapBarrierNV"))
    f.bind_swap_barrier = [=](std::uint32_t group, std::uint32_t barrier) { return b(dpy, group, barrier) != False; };
  if (auto q = glx_entry<query_count_fn>("glXQueryFrameCountNV"))
    f.query_frame_count = [=](std::uint32_t& count) {
      GLuint c = 0;
      if (q(dpy, screen, &c) == False) return false;
      count = c;
      return true;
    };
  if (auto r = glx_entry<reset_count_fn>("glXResetFrameCountNV"))
    f.reset_frame_count = [=] { return r(dpy, screen) != False; };
  return f;
}

swap_group_loader set_swap_group_loader(swap_group_loader loader) {
  std::lock_guard lock(loader_mutex());
  swap_group_loader previous = std::move(installed_loader());
  installed_loader() = std::move(loader);
  return previous;
}

swap_group_functions load_swap_group_functions(void* display, unsigned long drawable) {
  swap_group_loader loader;
  {
    std::lock_guard lock(loader_mutex());
    loader = installed_loader();
  }
  return loader ? loader(display, drawable) : glx_swap_group_functions(display, drawable);
}

void gl_context::load_swap_group_entry_points() {
  swap_group_ = load_swap_group_functions(display_, drawable_);
  const auto& f = swap_group_;
  if (!f.query_max_swap_groups || !f.join_swap_group || !f.query_swap_group || !f.bind_swap_barrier ||
      !f.query_frame_count || !f.reset_frame_count) {
    log_error << "Failed to load WGL_NV_swap_group extension";
    return;
  }
  std::uint32_t groups = 0, barriers = 0;
  // The report carries the driver call's text, as the assertion always has.
  if (!assert_handler(f.query_max_swap_groups(groups, barriers),
                      "__wglewQueryMaxSwapGroupsNV( display_context_ , &s_max_swap_group_ , &s_max_swap_barrier_ )",
                      ULRA_DETAIL_STRINGIZE(__FILE__), static_cast<std::uint32_t>(__LINE__))) {
    groups = 0;
    barriers = 0;
  }
  s_max_swap_group_.store(groups);
  s_max_swap_barrier_.store(barriers);
}

namespace {

// The "Group : ... - Barrier:" record and the flags after a successful join
// or bind.
void refresh_swap_flags(gl_context& context, bool& in_group, bool& bound) {
  std::uint32_t group = 0, barrier = 0;
  context.query_swap_group(group, barrier);  // a failure has logged its own record
  log_info << "Group : " << group << " - Barrier:" << barrier;
  in_group = group != 0;
  bound = barrier != 0;
}

}  // namespace

bool gl_context::join_swap_group(std::uint32_t group) {
  in_swap_group_ = false;
  bound_to_swap_barrier_ = false;
  std::uint32_t max_groups = 0, max_barriers = 0;
  if (swap_group_.query_max_swap_groups && !swap_group_.query_max_swap_groups(max_groups, max_barriers)) {
    log_error << "Failed to query max swap group : function wglQueryMaxSwapGroupsNV call failed";
    return false;
  }
  log_info << "JoinSwapGroup : " << group;
  log_info << "max_groups : " << max_groups << " - max_barriers : " << max_barriers;
  if (max_groups < group) {
    log_error << "Failed to join swap group : invalid group ";
    return false;
  }
  if (!swap_group_.join_swap_group || !swap_group_.join_swap_group(group)) {
    log_error << "Failed to join swap group : function wglJoinSwapGroupNV call failed ";
    return false;
  }
  refresh_swap_flags(*this, in_swap_group_, bound_to_swap_barrier_);
  return true;
}

bool gl_context::query_swap_group(std::uint32_t& group, std::uint32_t& barrier) {
  std::uint32_t g = 0, b = 0;
  if (swap_group_.query_swap_group && swap_group_.query_swap_group(g, b)) {
    group = g;
    barrier = b;
    return true;
  }
  log_error << "Failed to query swap group : function wglQuerySwapGroupNV call failed";
  return false;
}

bool gl_context::query_frame_count(std::uint32_t& count) {
  if (swap_group_.query_frame_count && swap_group_.query_frame_count(count)) return true;
  log_error << "Failed to query frame count : function wglQueryFrameCountNV call failed";
  return false;
}

bool gl_context::bind_swap_barrier(std::uint32_t group, std::uint32_t barrier) {
  bound_to_swap_barrier_ = false;
  std::uint32_t max_groups = 0, max_barriers = 0;
  if (!swap_group_.query_max_swap_groups || !swap_group_.query_max_swap_groups(max_groups, max_barriers)) {
    log_error << "Failed to query max group: function wglQueryMaxSwapGroupsNV call failed";
    return false;
  }
  log_info << "Max Swap Group : " << max_groups << " - Max Swap Barrier : " << max_barriers;
  if (barrier > max_barriers) {
    log_error << "Failed to bind swap group to barrier : invalid barrier";
    return false;
  }
  if (!swap_group_.bind_swap_barrier || !swap_group_.bind_swap_barrier(group, barrier)) {
    log_error << "Failed to bind swap group to barrier : function wglBindSwapBarrierNV call failed";
    return false;
  }
  refresh_swap_flags(*this, in_swap_group_, bound_to_swap_barrier_);
  return true;
}

bool gl_context::reset_frame_count() {
  if (swap_group_.reset_frame_count && swap_group_.reset_frame_count()) return true;
  log_error << "Failed to reset frame count : function wglResetFrameCountNV call failed";
  return false;
}

}  // namespace ulra::gl
