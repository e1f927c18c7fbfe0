#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "support/scoped_setting.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture_pbo.h"

namespace ulra::gl::test {
namespace {

class texture_pbo_gl_test : public gl_fixture {
 protected:
  // Tests switch persistent mapping; whatever it was comes back afterwards.
  ulra::test::scoped_restore persistent_mapping_ = ulra::test::scoped_setting(
      [] { return config_singleton::instance()->gpu_persistent_mapped_pbo(); },
      [](bool on) { config_singleton::instance()->set_gpu_persistent_mapped_pbo(on); }, true);

  static std::vector<unsigned char> frame(int w, int h, int seed) {
    std::vector<unsigned char> p(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i * 13 + seed);
    return p;
  }
};

TEST_F(texture_pbo_gl_test, the_ring_cycles_current_and_ready_buffers) {
  for (bool persistent : {true, false}) {
    config_singleton::instance()->set_gpu_persistent_mapped_pbo(persistent);
    pbo p;
    ASSERT_TRUE(p.init(8, 8, 8 * 8 * 4, GL_RGBA8));
    ASSERT_EQ(p.buffer_count(), 3);
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(p.get_write_buffer(), nullptr);
      seen.emplace_back(p.current_buffer(), p.ready_buffer());
      p.release_write_buffer();
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {0, 2}, {1, 0}})) << persistent;
  }
}

// Each buffer of the ring uploads into a texture of its own: the consumer
// reads the ready one while the next frame goes into the current one.
TEST_F(texture_pbo_gl_test, every_buffer_of_the_ring_has_its_own_texture) {
  pbo p;
  ASSERT_TRUE(p.init(8, 8, 8 * 8 * 4, GL_RGBA8));
  std::set<gl_uint> names;
  std::set<const shared_texture*> blocks;
  for (int i = 0; i < p.buffer_count(); ++i) {
    ASSERT_NE(p.get_write_buffer(), nullptr);
    names.insert(p.get_texture().get_id());
    blocks.insert(p.get_texture().block().get());
    EXPECT_TRUE(p.get_texture().has_data());
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(p.buffer_count()));
  EXPECT_EQ(blocks.size(), static_cast<std::size_t>(p.buffer_count()));
  EXPECT_EQ(names.count(0), 0u);
}

TEST_F(texture_pbo_gl_test, misuse_is_reported_and_uploads_nothing) {
  ulra::test::report_capture capture;
  pbo p;
  p.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_TRUE(capture.contains("put_data - failed, pbo_buffer not initialized."));
  EXPECT_EQ(capture.asserts().size() + capture.records().size(), 1u);  // one report for one fault
  EXPECT_FALSE(p.init(8, 8, 0, GL_RGBA8));
  EXPECT_TRUE(capture.contains("buffer_size > 0"));

  config_singleton::instance()->set_gpu_persistent_mapped_pbo(false);
  ASSERT_TRUE(p.init(8, 8, 8 * 8 * 4, GL_RGBA8));
  ASSERT_NE(p.get_write_buffer(), nullptr);  // one full frame first
  p.release_write_buffer();
  p.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  void* first = p.get_write_buffer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p.get_write_buffer(), first);  // still mapped: the same buffer again
  p.put_data(8, 8, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_TRUE(capture.contains("put_data - failed, write_buffer_locked."));
  p.release_write_buffer();
}

TEST_F(texture_pbo_gl_test, synchronous_uploads_read_back_pixel_exact) {
  for (bool persistent : {true, false}) {
    config_singleton::instance()->set_gpu_persistent_mapped_pbo(persistent);
    constexpr int w = 33, h = 17;
    pbo p;
    ASSERT_TRUE(p.init(w, h, w * h * 4, GL_RGBA8));
    for (int n = 0; n < 4; ++n) {
      auto* memory = static_cast<unsigned char*>(p.get_write_buffer());
      ASSERT_NE(memory, nullptr);
      const auto f = frame(w, h, n);
      std::memcpy(memory, f.data(), f.size());
      p.release_write_buffer();
      p.put_data(w, h, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
      EXPECT_TRUE(p.set_fence());
      EXPECT_EQ(texels(p.get_texture()), f) << "frame " << n << " persistent " << persistent;
    }
  }
}

TEST_F(texture_pbo_gl_test, the_upload_thread_uploads_frames_written_on_another_thread) {
  constexpr int w = 40, h = 24;
  pbo p;
  p.set_async(true);
  ASSERT_TRUE(p.init(w, h, w * h * 4, GL_RGBA8));
  ASSERT_TRUE(tex_manager::instance()->has_async_context());
  ASSERT_NE(p.get_write_buffer(), nullptr);
  std::vector<std::vector<unsigned char>> frames;
  for (int n = 0; n < 5; ++n) frames.push_back(frame(w, h, 40 + n));
  for (int n = 0; n < 5; ++n) {
    std::thread([&] {  // the producer has no GL context
      auto* memory = static_cast<unsigned char*>(p.wait_write_buffer());
      ASSERT_NE(memory, nullptr);
      std::memcpy(memory, frames[static_cast<std::size_t>(n)].data(), frames[0].size());
      p.put_data(w, h, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    })
        .join();
    texture_rectangle& ready = p.get_ready_texture();
    EXPECT_FALSE(ready.block()->fence_.is_set());  // waited on by this context
    EXPECT_EQ(texels(ready), frames[static_cast<std::size_t>(n)]) << "frame " << n;
  }
}

TEST_F(texture_pbo_gl_test, released_buffer_sets_are_pooled_and_reused) {
  gl_uint first = 0;
  const std::size_t pooled = tex_manager::instance()->pbo_pool_size();
  {
    pbo p;
    ASSERT_TRUE(p.init(8, 8, 4096, GL_RGBA8));
    first = p.pbo_buffers_for_test();
  }
  EXPECT_EQ(tex_manager::instance()->pbo_pool_size(), pooled + 1);
  pbo q;
  ASSERT_TRUE(q.init(8, 8, 4096, GL_RGBA8));
  EXPECT_EQ(q.pbo_buffers_for_test(), first);

  ulra::test::report_capture capture;
  q.destroy();
  config_singleton::instance()->set_gpu_persistent_mapped_pbo(false);
  ASSERT_TRUE(q.init(8, 8, 4096, GL_RGBA8));
  EXPECT_TRUE(capture.contains("PBO Persistence change detected!!!"));
}

}  // namespace
}  // namespace ulra::gl::test
