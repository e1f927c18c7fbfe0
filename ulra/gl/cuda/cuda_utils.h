#pragma once
// CUDA for the GL layer: the process-wide `cuda_manager` that chooses the
// device and gives each thread that runs GPU kernels the device's primary
// context, and the two resources through which kernels read and write GL
// objects (`cuda_image_resource` for a texture, `cuda_buffer_resource` for a
// vertex buffer).
//
// There is no CUDA on this platform. The manager lists the devices through
// its device source, which finds none, so it logs "There are no cuda device
// on this system." and "This computer doesn't have a valid cuda device." and
// later calls fail with their own records. The resources keep their
// interface over a CPU back end: mapping copies the GL object's contents into
// host memory, unmapping copies them back, so CPU stand-ins of the kernels
// exchange data with GL through the same calls. Error codes and names follow
// the CUDA runtime's (208 already mapped, 211 not mapped).
//
// Threads: `cuda_manager::instance` and the context operations may be called
// from any thread (the context map has its own mutex). A resource is used by
// one thread at a time, the one where a context of its GL object's share
// group is current.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/texture.h"
#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra::gl {

using cuda_error_t = std::int32_t;
inline constexpr cuda_error_t cuda_success = 0;
inline constexpr cuda_error_t cuda_error_invalid_value = 1;
inline constexpr cuda_error_t cuda_error_no_device = 100;
inline constexpr cuda_error_t cuda_error_invalid_device = 101;
inline constexpr cuda_error_t cuda_error_already_mapped = 208;
inline constexpr cuda_error_t cuda_error_not_mapped = 211;
inline constexpr cuda_error_t cuda_error_invalid_graphics_context = 219;
inline constexpr cuda_error_t cuda_error_unknown = 999;

// The runtime's text for a code.
std::string cuda_error_string(cuda_error_t code);

// Logs a non-zero code: "<call> failed with error: <text>(<code>)".
void check_cuda_error(cuda_error_t code, const std::string& call);

// What the manager reads of a device (cudaDeviceProp).
struct cuda_device_properties {
  std::string name;
  std::int32_t major = 0, minor = 0;
  std::uint64_t total_global_mem = 0;
  std::uint64_t shared_mem_per_block = 0;
  std::int32_t max_threads_per_block = 0;
  std::int32_t max_threads_dim[3] = {0, 0, 0};
  std::int32_t max_grid_size[3] = {0, 0, 0};
  bool tcc_driver = false;
  std::uint64_t free_mem = 0;
};

// A device's primary context; 0 is none.
using cuda_context = std::uintptr_t;

class cuda_manager : public ulra::singleton<cuda_manager>, ulra::noncopyable {
 public:
  // The devices the back end offers; the CPU back end offers none. Tests
  // install a list of their own before the manager is created.
  using device_source = std::function<std::vector<cuda_device_properties>()>;
  static device_source set_device_source(device_source source);

  cuda_manager();
  ~cuda_manager();

  bool init();
  // Makes the chosen device's primary context current on the calling thread
  // unless the thread has a context current; 0 or the error code.
  cuda_error_t push_context();
  bool get_context(cuda_context& context);
  bool get_device(std::int32_t& device);
  bool get_memory_info(std::uint64_t& free_bytes, std::uint64_t& total_bytes);

  std::int32_t device_id() const { return device_id_; }
  const cuda_device_properties& device_properties() const { return device_properties_; }
  // Retains of the primary context not yet released (one per thread that
  // asked for its context).
  std::size_t retained_contexts();
  // The context current on the calling thread (0 when none).
  static cuda_context current_context();

 private:
  std::int32_t device_id_ = -1;
  cuda_device_properties device_properties_;
  std::vector<cuda_device_properties> devices_;
  std::mutex contexts_mutex_;
  std::unordered_map<std::thread::id, cuda_context> thread_contexts_;
};

// Host memory standing for a CUDA array: the texture's level 0 as RGBA rows,
// bottom row first, of 8-bit channels (GL_UNSIGNED_BYTE) for fixed-point
// textures and 32-bit floats (GL_FLOAT) for the others.
struct cuda_host_array {
  std::int32_t width = 0, height = 0;
  gl_enum type = 0;
  std::size_t element_size = 0;  // bytes per pixel
  std::vector<std::uint8_t> data;
};
using cuda_array_t = cuda_host_array*;
// A surface object over a mapped array; 0 is none.
using cuda_surface_object_t = std::uintptr_t;

class cuda_image_resource : ulra::noncopyable {
 public:
  explicit cuda_image_resource(const texture& tex);
  ~cuda_image_resource();

  void register_texture(const texture& tex);
  // Maps (copying the texture into host memory) and gives the array; true
  // without a registered texture (array null).
  bool map_array(cuda_array_t& array);
  bool map_surface(cuda_surface_object_t& surface);
  // Copies the host memory back into the texture and unmaps.
  void unmap();
  void unregister();
  bool is_registered() const { return resource_ != nullptr; }
  gl_uint registered_name() const { return name_; }

 private:
  struct resource;
  std::unique_ptr<resource> resource_;
  cuda_surface_object_t surface_ = 0;
  gl_uint name_ = 0;
};

class cuda_buffer_resource : ulra::noncopyable {
 public:
  // Registers the buffer object; an empty pointer gives a resource without a
  // buffer, whose operations succeed without effect.
  static std::shared_ptr<cuda_buffer_resource> create(std::shared_ptr<gl_vbo> buffer);
  ~cuda_buffer_resource();

  // Maps (copying the buffer into host memory) and gives its address.
  bool map_pointer(void*& pointer);
  // Copies the host memory back into the buffer and unmaps.
  void unmap();
  void release();
  bool is_registered() const { return resource_ != nullptr; }

 private:
  cuda_buffer_resource() = default;
  struct resource;
  std::unique_ptr<resource> resource_;
};

}  // namespace ulra::gl
