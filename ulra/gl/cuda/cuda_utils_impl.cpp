#include <GL/glew.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/cuda/cuda_utils.h"
#include "ulra/gl/gl_context.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

const char* const k_module = "cuda";

std::mutex& source_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
cuda_manager::device_source& installed_source() {
  static auto* s = new cuda_manager::device_source();
  return *s;
}

// The context current on a thread, valid only for the manager generation
// that made it: a destroyed manager's reset ends every context it gave out.
std::atomic<std::uint64_t> g_generation{0};
struct current_record {
  std::uint64_t generation = 0;
  cuda_context context = 0;
};
thread_local current_record t_current;

cuda_context current_on_this_thread() {
  return t_current.generation == g_generation.load() ? t_current.context : 0;
}

// ". Cuda error was : <text>. (<code>)"
std::string error_suffix(cuda_error_t code) {
  std::ostringstream out;
  out << ". Cuda error was : " << cuda_error_string(code) << ". (" << code << ")";
  return out.str();
}

std::string thread_text() {
  std::ostringstream out;
  out << std::this_thread::get_id();
  return out.str();
}

// A check after every call of the resources, then the sticky error cleared
// (the CPU back end keeps none).
bool checked(cuda_error_t code, const char* call) {
  check_cuda_error(code, call);
  return code == cuda_success;
}

// The resource calls need a current context; their GL work is checked
// through the GL error flag.
cuda_error_t context_status() {
  return gl_context::get_current_context() != nullptr ? cuda_success : cuda_error_invalid_graphics_context;
}
cuda_error_t gl_status() { return glGetError() == GL_NO_ERROR ? cuda_success : cuda_error_unknown; }

// Unmapping: `upload` writes the host copy back to the GL object.
template <class Upload>
void unmap_resource(bool& mapped, Upload upload) {
  if (!checked(context_status(), "cudaGraphicsUnmapResources")) return;
  upload();
  check_cuda_error(gl_status(), "cudaGraphicsUnmapResources");
  mapped = false;
}

}  // namespace

std::string cuda_error_string(cuda_error_t code) {
  switch (code) {
    case cuda_success: return "no error";
    case cuda_error_invalid_value: return "invalid argument";
    case cuda_error_no_device: return "no CUDA-capable device is detected";
    case cuda_error_invalid_device: return "invalid device ordinal";
    case cuda_error_already_mapped: return "resource already mapped";
    case cuda_error_not_mapped: return "resource not mapped";
    case cuda_error_invalid_graphics_context: return "invalid OpenGL or DirectX context";
    default: return "unknown error";
  }
}

void check_cuda_error(cuda_error_t code, const std::string& call) {
  if (code == cuda_success) return;
  log_error << log_module(k_module) << call << " failed with error: " << cuda_error_string(code) << "(" << code << ")";
}

// --- manager --------------------------------------------------------------------

cuda_manager::device_source cuda_manager::set_device_source(device_source source) {
  std::lock_guard lock(source_mutex());
  device_source previous = std::move(installed_source());
  installed_source() = std::move(source);
  return previous;
}

cuda_manager::cuda_manager() {
  g_generation.fetch_add(1);
  if (!init()) log_warning << log_module(k_module) << "This computer doesn't have a valid cuda device.";
}

cuda_manager::~cuda_manager() {
  std::int32_t device = 0;
  std::lock_guard lock(contexts_mutex_);
  if (get_device(device)) thread_contexts_.clear();  // one release per retain
  // The device reset ends the contexts current on every thread.
  g_generation.fetch_add(1);
}

bool cuda_manager::init() {
  {
    std::lock_guard lock(source_mutex());
    devices_ = installed_source() ? installed_source()() : std::vector<cuda_device_properties>{};
  }
  if (devices_.empty()) {
    log_error << log_module(k_module) << "There are no cuda device on this system.";
    return false;
  }
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const auto& p = devices_[i];
    std::ostringstream text;
    text << "\nCuda device " << i << " properties :\nName : " << p.name << "\nVersion : " << p.major << "."
         << p.minor << "\nGlobal Mem : " << (p.total_global_mem >> 20) << "Mb\nShared Mem : "
         << (p.shared_mem_per_block >> 10) << "Kb\nMax Threads Per Block : " << p.max_threads_per_block
         << "\nMax Threads Dim : " << p.max_threads_dim[0] << "," << p.max_threads_dim[1] << ","
         << p.max_threads_dim[2] << "\nMax Grid Size : " << p.max_grid_size[0] << "," << p.max_grid_size[1] << ","
         << p.max_grid_size[2] << "\nTCC device : " << (p.tcc_driver ? "True" : "False");
    log_debug << log_module(k_module) << text.str();
    const bool better = !p.tcc_driver && (p.major > device_properties_.major ||
                                          (p.major == device_properties_.major && p.minor > device_properties_.minor));
    if (i == 0 || better) {
      device_id_ = static_cast<std::int32_t>(i);
      device_properties_ = p;
    }
  }
  if (device_properties_.tcc_driver) {
    log_error << log_module(k_module) << "Unsupported device property 'tccDriver'";
    return false;
  }
  push_context();
  return true;
}

cuda_error_t cuda_manager::push_context() {
  if (current_on_this_thread() != 0) return cuda_success;
  if (device_id_ < 0 || device_id_ >= static_cast<std::int32_t>(devices_.size())) {
    log_error << log_module(k_module) << "Failed to set cuda device(" << device_id_ << ") for thread : " << thread_text()
              << error_suffix(cuda_error_invalid_device);
    return cuda_error_invalid_device;
  }
  cuda_context context = 0;
  if (!get_context(context)) return cuda_error_invalid_device;
  t_current = {g_generation.load(), context};
  return cuda_success;
}

bool cuda_manager::get_context(cuda_context& context) {
  std::lock_guard lock(contexts_mutex_);
  const auto found = thread_contexts_.find(std::this_thread::get_id());
  if (found != thread_contexts_.end()) {
    context = found->second;
    return true;
  }
  std::int32_t device = 0;
  if (!get_device(device)) return false;
  // The primary context of device d stands as d + 1.
  context = static_cast<cuda_context>(device) + 1;
  thread_contexts_.emplace(std::this_thread::get_id(), context);
  return true;
}

bool cuda_manager::get_device(std::int32_t& device) {
  if (device_id_ < 0 || device_id_ >= static_cast<std::int32_t>(devices_.size())) {
    log_error << log_module(k_module) << "Failed to obtain valid cuda device for id : " << device_id_
              << error_suffix(cuda_error_invalid_device);
    return false;
  }
  device = device_id_;
  return true;
}

bool cuda_manager::get_memory_info(std::uint64_t& free_bytes, std::uint64_t& total_bytes) {
  free_bytes = 0;
  total_bytes = 0;
  if (device_id_ < 0 || device_id_ >= static_cast<std::int32_t>(devices_.size())) {
    log_error << log_module(k_module) << "\nFailed to obtain memory information. Error: " << cuda_error_no_device;
    return false;
  }
  free_bytes = device_properties_.free_mem;
  total_bytes = device_properties_.total_global_mem;
  return true;
}

std::size_t cuda_manager::retained_contexts() {
  std::lock_guard lock(contexts_mutex_);
  return thread_contexts_.size();
}

cuda_context cuda_manager::current_context() { return current_on_this_thread(); }

// --- image resource ---------------------------------------------------------------

struct cuda_image_resource::resource {
  gl_uint name = 0;
  gl_enum target = 0;
  bool fixed_point = true;
  bool mapped = false;
  cuda_host_array array;
};

cuda_image_resource::cuda_image_resource(const texture& tex) { register_texture(tex); }

cuda_image_resource::~cuda_image_resource() { unregister(); }

void cuda_image_resource::register_texture(const texture& tex) {
  if (!ULRA_ASSERT(tex.is_valid())) return;
  if (resource_ && tex.get_id() == name_) return;
  if (resource_) unregister();
  if (!checked(context_status(), "cudaGraphicsGLRegisterImage")) return;
  auto r = std::make_unique<resource>();
  r->name = tex.get_id();
  r->target = tex.get_target();
  r->fixed_point = tex.is_fixed_point();
  r->array.width = tex.width();
  r->array.height = tex.height();
  r->array.type = r->fixed_point ? GL_UNSIGNED_BYTE : GL_FLOAT;
  r->array.element_size = r->fixed_point ? 4 : 16;
  resource_ = std::move(r);
  name_ = tex.get_id();
}

bool cuda_image_resource::map_array(cuda_array_t& array) {
  array = nullptr;
  if (!resource_) return true;
  auto& r = *resource_;
  if (!r.mapped) {
    if (!checked(context_status(), "cudaGraphicsMapResources")) return false;
    auto& a = r.array;
    a.data.assign(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * a.element_size, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(r.name, 0, GL_RGBA, a.type, static_cast<GLsizei>(a.data.size()), a.data.data());
    r.mapped = true;
  }
  // Mapping a mapped resource is "already mapped", which counts as success.
  array = &r.array;
  return checked(gl_status(), "cudaGraphisSubResourceGetMappedArray");
}

bool cuda_image_resource::map_surface(cuda_surface_object_t& surface) {
  if (!resource_) return true;
  cuda_array_t array = nullptr;
  if (!map_array(array)) return false;
  surface_ = reinterpret_cast<cuda_surface_object_t>(array);
  surface = surface_;
  return checked(array ? cuda_success : cuda_error_invalid_value, "cudaCreateSurfaceObject");
}

void cuda_image_resource::unmap() {
  if (!resource_) return;
  surface_ = 0;
  auto& r = *resource_;
  if (!r.mapped) return;  // "not mapped" counts as success
  unmap_resource(r.mapped, [&r] {
    const auto& a = r.array;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(r.name, 0, 0, 0, a.width, a.height, GL_RGBA, a.type, a.data.data());
  });
}

void cuda_image_resource::unregister() {
  if (!resource_) return;
  unmap();
  resource_.reset();
  name_ = 0;
}

// --- buffer resource ----------------------------------------------------------------

struct cuda_buffer_resource::resource {
  gl_uint name = 0;
  bool mapped = false;
  std::vector<std::uint8_t> data;
};

std::shared_ptr<cuda_buffer_resource> cuda_buffer_resource::create(std::shared_ptr<gl_vbo> buffer) {
  std::shared_ptr<cuda_buffer_resource> made(new cuda_buffer_resource());
  if (buffer) {
    if (checked(context_status(), "cudaGraphicsGLRegisterBuffer")) {
      made->resource_ = std::make_unique<resource>();
      made->resource_->name = buffer->name();
      made->resource_->data.resize(static_cast<std::size_t>(std::max(buffer->size(), 0)));
    }
  }
  return made;
}

cuda_buffer_resource::~cuda_buffer_resource() { release(); }

bool cuda_buffer_resource::map_pointer(void*& pointer) {
  pointer = nullptr;
  if (!resource_) return true;
  auto& r = *resource_;
  if (!r.mapped) {
    if (!checked(context_status(), "cudaGraphicsMapResources")) return false;
    if (!r.data.empty())
      glGetNamedBufferSubData(r.name, 0, static_cast<GLsizeiptr>(r.data.size()), r.data.data());
    r.mapped = true;
  }
  pointer = r.data.data();
  return checked(gl_status(), "cudaGraphicsResourceGetMappedPointer");
}

void cuda_buffer_resource::unmap() {
  if (!resource_ || !resource_->mapped) return;
  auto& r = *resource_;
  unmap_resource(r.mapped, [&r] {
    if (!r.data.empty()) glNamedBufferSubData(r.name, 0, static_cast<GLsizeiptr>(r.data.size()), r.data.data());
  });
}

void cuda_buffer_resource::release() {
  if (!resource_) return;
  unmap();
  resource_.reset();
}

}  // namespace ulra::gl
