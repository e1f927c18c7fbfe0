// CUDA on its CPU back end: the manager without a device (and its device
// choice and per-thread contexts with listed devices), and the image and
// buffer resources exchanging data with GL textures and buffers.

#include <latch>
#include <thread>

#include "support/scoped_setting.h"
#include "ulra/gl/cuda/cuda_utils.h"
#include "ulra/gl/gl_test_support.h"

namespace ulra::gl::test {
namespace {

cuda_device_properties device(const char* name, int major, int minor, bool tcc = false) {
  cuda_device_properties p;
  p.name = name;
  p.major = major;
  p.minor = minor;
  p.tcc_driver = tcc;
  p.total_global_mem = 8ull << 30;
  p.free_mem = 6ull << 30;
  return p;
}

[[nodiscard]] ulra::test::scoped_restore use_devices(std::vector<cuda_device_properties> devices) {
  return ulra::test::scoped_swap(cuda_manager::set_device_source,
                                 cuda_manager::device_source([devices] { return devices; }));
}

TEST(cuda_manager, without_a_device_reports_it_and_later_calls_fail_with_their_records) {
  ulra::test::report_capture capture;
  cuda_manager manager;
  EXPECT_EQ(manager.device_id(), -1);
  EXPECT_TRUE(capture.contains("There are no cuda device on this system."));
  EXPECT_TRUE(capture.contains("This computer doesn't have a valid cuda device."));
  capture.clear();
  EXPECT_NE(manager.push_context(), cuda_success);
  EXPECT_TRUE(capture.contains("Failed to set cuda device(-1) for thread : "));
  std::uint64_t free_bytes = 1, total = 1;
  EXPECT_FALSE(manager.get_memory_info(free_bytes, total));
  EXPECT_EQ(free_bytes, 0u);
  EXPECT_EQ(total, 0u);
  EXPECT_TRUE(capture.contains("\nFailed to obtain memory information. Error: 100"));
}

TEST(cuda_manager, chooses_the_highest_capability_device_that_is_not_tcc) {
  struct case_t {
    std::vector<cuda_device_properties> devices;
    int chosen;
    bool usable;
  };
  const case_t cases[] = {
      {{device("a", 8, 6), device("b", 8, 6)}, 0, true},            // ties keep the earlier
      {{device("a", 7, 5), device("b", 8, 0)}, 1, true},            // higher major
      {{device("a", 8, 6, true), device("b", 7, 5)}, 0, false},     // a TCC device 0 stays and fails
      {{device("a", 7, 5), device("b", 9, 0, true)}, 0, true},      // a TCC device never replaces
  };
  for (const auto& c : cases) {
    auto devices = use_devices(c.devices);
    ulra::test::report_capture capture;
    cuda_manager manager;
    EXPECT_EQ(manager.device_id(), c.chosen);
    EXPECT_EQ(capture.contains("Unsupported device property 'tccDriver'"), !c.usable);
    EXPECT_EQ(capture.contains("This computer doesn't have a valid cuda device."), !c.usable);
  }
}

TEST(cuda_manager, every_thread_that_pushes_retains_the_primary_context_once) {
  auto devices = use_devices({device("a", 8, 6)});
  cuda_manager manager;  // pushes on this thread
  EXPECT_EQ(manager.retained_contexts(), 1u);
  EXPECT_EQ(manager.push_context(), cuda_success);
  EXPECT_EQ(manager.retained_contexts(), 1u);
  // Three threads alive at once (a joined thread's id may be given again).
  std::latch all_pushed(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      EXPECT_EQ(cuda_manager::current_context(), 0u);
      EXPECT_EQ(manager.push_context(), cuda_success);
      EXPECT_EQ(manager.push_context(), cuda_success);
      EXPECT_NE(cuda_manager::current_context(), 0u);
      all_pushed.arrive_and_wait();
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(manager.retained_contexts(), 4u);
  std::uint64_t free_bytes = 0, total = 0;
  EXPECT_TRUE(manager.get_memory_info(free_bytes, total));
  EXPECT_EQ(total, 8ull << 30);
}

using cuda_gl_test = gl_fixture;

TEST_F(cuda_gl_test, image_resource_maps_texels_to_host_memory_and_writes_them_back) {
  texture_2d tex;
  const unsigned char pixels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  tex.put_data(2, 2, pixels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  ulra::test::report_capture capture;
  cuda_image_resource resource(tex);
  ASSERT_TRUE(resource.is_registered());
  cuda_array_t array = nullptr;
  ASSERT_TRUE(resource.map_array(array));
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->data.size(), 16u);
  EXPECT_TRUE(std::equal(array->data.begin(), array->data.end(), pixels));
  for (auto& b : array->data) b = static_cast<std::uint8_t>(255 - b);
  cuda_array_t again = nullptr;
  EXPECT_TRUE(resource.map_array(again));  // already mapped: same memory, no record
  EXPECT_EQ(again, array);
  cuda_surface_object_t surface = 0;
  EXPECT_TRUE(resource.map_surface(surface));
  EXPECT_NE(surface, 0u);
  resource.unmap();
  resource.unmap();  // not mapped: nothing
  const auto back = texels(tex);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(back[i], 255 - pixels[i]) << i;
  EXPECT_TRUE(capture.records().empty());

  texture_2d other;
  other.put_data(1, 1, pixels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  resource.register_texture(tex);  // registered already
  EXPECT_EQ(resource.registered_name(), tex.get_id());
  resource.register_texture(other);
  EXPECT_EQ(resource.registered_name(), other.get_id());
}

TEST_F(cuda_gl_test, image_resource_of_a_float_texture_exchanges_floats) {
  texture_2d tex;
  const float pixels[4] = {0.25f, -1.5f, 3.0f, 1.0f};
  tex.put_data(1, 1, pixels, GL_RGBA, GL_RGBA32F, GL_FLOAT);
  cuda_image_resource resource(tex);
  cuda_array_t array = nullptr;
  ASSERT_TRUE(resource.map_array(array));
  ASSERT_EQ(array->data.size(), sizeof pixels);
  auto* values = reinterpret_cast<float*>(array->data.data());
  EXPECT_EQ(values[1], -1.5f);
  values[1] = 7.5f;
  resource.unmap();
  float back[4] = {};
  glGetTextureImage(tex.get_id(), 0, GL_RGBA, GL_FLOAT, sizeof back, back);
  EXPECT_EQ(back[1], 7.5f);
  EXPECT_EQ(back[2], 3.0f);
}

TEST_F(cuda_gl_test, buffer_resource_maps_the_buffer_and_writes_it_back) {
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto vbo = gl_vbo::create(8, GL_DYNAMIC_DRAW, bytes);
  ASSERT_NE(vbo, nullptr);
  auto resource = cuda_buffer_resource::create(vbo);
  ASSERT_TRUE(resource->is_registered());
  void* pointer = nullptr;
  ASSERT_TRUE(resource->map_pointer(pointer));
  auto* data = static_cast<std::uint8_t*>(pointer);
  EXPECT_EQ(data[7], 8);
  data[0] = 42;
  resource->unmap();
  std::uint8_t back[8] = {};
  glGetNamedBufferSubData(vbo->name(), 0, 8, back);
  EXPECT_EQ(back[0], 42);
  EXPECT_EQ(back[1], 2);
  resource->release();
  EXPECT_FALSE(resource->is_registered());

  auto empty = cuda_buffer_resource::create(nullptr);
  void* none = this;
  EXPECT_TRUE(empty->map_pointer(none));
  EXPECT_EQ(none, nullptr);
  vbo.reset();
  gl_vbo::delete_pending();
}

TEST_F(cuda_gl_test, registering_without_a_current_context_is_reported) {
  auto vbo = gl_vbo::create(4, GL_DYNAMIC_DRAW, nullptr);
  ulra::test::report_capture capture;
  std::shared_ptr<cuda_buffer_resource> resource;
  std::thread([&] { resource = cuda_buffer_resource::create(vbo); }).join();
  EXPECT_FALSE(resource->is_registered());
  EXPECT_EQ(capture.count("cudaGraphicsGLRegisterBuffer failed with error: invalid OpenGL or DirectX context(219)"), 1);
  vbo.reset();
  gl_vbo::delete_pending();
}

}  // namespace
}  // namespace ulra::gl::test
