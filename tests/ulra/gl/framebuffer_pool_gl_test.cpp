#include <memory>
#include <thread>

#include "gl_test_support.h"
#include "support/scoped_setting.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

constexpr std::uint64_t k_target_bytes = 8 * 8 * 4;  // one 8 x 8 RGBA8 target

class framebuffer_pool_gl_test : public gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    manager_ = tex_manager::instance();
    manager_->clear_pools();
    manager_->collect();
  }
  void TearDown() override {
    manager_->clear_pools();
    manager_->collect();
    gl_fixture::TearDown();
  }
  static ulra::test::scoped_restore recycler(bool on) {
    return ulra::test::scoped_setting([] { return config_singleton::get_toggle(menu_cs_render_target_recycler); },
                                      [](bool v) { config_singleton::set_toggle(menu_cs_render_target_recycler, v); },
                                      on);
  }
  static ulra::test::scoped_restore pool_limit(std::uint64_t bytes) {
    return ulra::test::scoped_setting([] { return tex_manager::instance()->texture_pool_limit(); },
                                      [](std::uint64_t v) { tex_manager::instance()->set_texture_pool_limit(v); },
                                      bytes);
  }
  tex_manager* manager_ = nullptr;
};

TEST_F(framebuffer_pool_gl_test, targets_of_the_same_shape_are_reused_and_counted) {
  auto on = recycler(true);
  auto fb = manager_->allocate_fb(8, 8, GL_RGBA8);
  ASSERT_TRUE(fb);
  ASSERT_TRUE(fb->get_texture().is_valid());
  EXPECT_EQ(fb->get_texture().width(), 8);
  EXPECT_EQ(fb->get_texture().get_format(), static_cast<gl_enum>(GL_RGBA8));
  // The target is attached and complete on this context.
  fb->bind();
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  fb->unbind();

  framebuffer* first = fb.get();
  manager_->recycle_framebuffer(fb);
  EXPECT_FALSE(fb);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 1u);
  EXPECT_EQ(manager_->framebuffer_pool_bytes(), k_target_bytes);

  // Another shape or format gets a new target; the same shape the pooled one.
  auto wider = manager_->allocate_fb(16, 8, GL_RGBA8);
  auto deeper = manager_->allocate_fb(8, 8, GL_RGBA16F);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 1u);
  auto again = manager_->allocate_fb(8, 8, GL_RGBA8);
  EXPECT_EQ(again.get(), first);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 0u);
  EXPECT_EQ(manager_->framebuffer_pool_bytes(), 0u);

  // With the recycler off nothing is taken from the pool.
  manager_->recycle_framebuffer(again);
  auto off = recycler(false);
  auto fresh = manager_->allocate_fb(8, 8, GL_RGBA8);
  EXPECT_NE(fresh.get(), first);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 1u);
  EXPECT_EQ(manager_->get_recycled_framebuffer(8, 8, GL_RGBA8).get(), first);
}

TEST_F(framebuffer_pool_gl_test, a_target_without_a_valid_texture_is_released_not_pooled) {
  auto bare = std::make_shared<framebuffer>(0, true);
  manager_->recycle_framebuffer(bare);
  EXPECT_FALSE(bare);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 0u);
  std::shared_ptr<framebuffer> none;
  manager_->recycle_framebuffer(none);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 0u);
  // An empty pool yields nothing, also for the 0 x 0 shape of no texture.
  EXPECT_FALSE(manager_->get_recycled_framebuffer(0, 0, GL_BGR));
}

TEST_F(framebuffer_pool_gl_test, fullness_and_eviction_follow_the_texture_pool_limit) {
  auto limit = pool_limit(2 * k_target_bytes);
  auto a = manager_->allocate_fb(8, 8, GL_RGBA8);
  auto b = manager_->allocate_fb(8, 8, GL_RGBA8);
  auto c = manager_->allocate_fb(8, 8, GL_RGBA8);
  framebuffer* oldest = a.get();
  framebuffer* newest = c.get();
  manager_->recycle_framebuffer(a);
  EXPECT_DOUBLE_EQ(manager_->fullness(), 0.5);

  ulra::test::report_capture capture;
  manager_->recycle_framebuffer(b);
  EXPECT_TRUE(capture.records().empty());
  manager_->recycle_framebuffer(c);
  EXPECT_EQ(capture.count("Framebuffer manager full, releasing framebuffer : "), 1);
  EXPECT_EQ(manager_->framebuffer_pool_size(), 2u);
  EXPECT_DOUBLE_EQ(manager_->fullness(), 1.0);
  // The oldest went; the newest is still there.
  auto taken = manager_->get_recycled_framebuffer(8, 8, GL_RGBA8);
  EXPECT_NE(taken.get(), oldest);
  taken = manager_->get_recycled_framebuffer(8, 8, GL_RGBA8);
  EXPECT_EQ(taken.get(), newest);

  manager_->recycle_framebuffer(taken);
  manager_->clear_pools();
  EXPECT_EQ(manager_->framebuffer_pool_size(), 0u);
  EXPECT_EQ(manager_->framebuffer_pool_bytes(), 0u);
}

// A target evicted on a thread without a context has its framebuffer object
// deleted on the context that made it, when that context next runs its
// commands.
TEST_F(framebuffer_pool_gl_test, evicted_targets_release_their_objects_on_their_own_context) {
  auto limit = pool_limit(k_target_bytes);
  auto first = manager_->allocate_fb(8, 8, GL_RGBA8);
  auto second = manager_->allocate_fb(8, 8, GL_RGBA8);
  const void* key = first.get();
  const gl_uint fbo = first->context_data_for(&context())->read_fbo();
  ASSERT_NE(fbo, 0u);
  manager_->recycle_framebuffer(first);
  std::thread([&] {
    EXPECT_EQ(gl_context::get_current_context(), nullptr);
    manager_->recycle_framebuffer(second);  // evicts `first`
  }).join();
  EXPECT_EQ(manager_->framebuffer_pool_size(), 1u);
  EXPECT_EQ(context().framebuffer_records().count(key), 1u);
  EXPECT_TRUE(glIsFramebuffer(fbo));
  context().run_pending_commands();
  EXPECT_EQ(context().framebuffer_records().count(key), 0u);
  EXPECT_FALSE(glIsFramebuffer(fbo));
}

}  // namespace
}  // namespace ulra::gl::test
