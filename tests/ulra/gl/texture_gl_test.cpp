#include <cstring>
#include <vector>

#include "gl_test_support.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

class texture_gl_test : public gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    config_singleton::set_toggle(menu_cs_tex_cache_recycler, true);
    tex_manager::instance()->set_recycling_enabled(true);
    tex_manager::instance()->set_texture_pool_limit(std::uint64_t{1} << 31);
    tex_manager::instance()->clear_pools();
    tex_manager::instance()->collect();
  }
  void TearDown() override {
    config_singleton::set_toggle(menu_cs_tex_cache_recycler, true);
    tex_manager::instance()->set_recycling_enabled(true);
    tex_manager::instance()->clear_pools();
    tex_manager::instance()->collect();
    tex_manager::instance()->collect();
    gl_fixture::TearDown();
  }

  static std::vector<unsigned char> pattern(int w, int h) {
    std::vector<unsigned char> p(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i * 7 + 3);
    return p;
  }
};

TEST_F(texture_gl_test, uploads_synchronously_and_reads_back_pixel_exact) {
  // Odd widths check the unpack alignment of 1.
  for (auto [w, h] : {std::pair{7, 3}, std::pair{64, 32}}) {
    texture_rectangle rect(true);
    texture_2d flat(true);
    const auto p = pattern(w, h);
    rect.put_data(w, h, p.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    flat.put_data(w, h, p.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    EXPECT_EQ(texels(rect), p);
    EXPECT_EQ(texels(flat), p);
    EXPECT_EQ(rect.size_in_bytes(), w * h * 4);

    // Read back through a framebuffer into caller memory.
    framebuffer fb(0, true);
    fb.bind();
    fb.attach(rect);
    std::vector<unsigned char> pixels(p.size());
    read_pixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    fb.unbind();
    EXPECT_EQ(pixels, p);
  }
}

TEST_F(texture_gl_test, a_released_block_is_reused_for_the_same_shape_only) {
  gl_uint first = 0;
  {
    texture_rectangle t(true);
    t.put_data(32, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
    first = t.get_id();
  }
  EXPECT_EQ(tex_manager::instance()->texture_pool_size(), 1u);
  texture_2d other_target(true);
  other_target.put_data(32, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_NE(other_target.get_id(), first);
  texture_rectangle same(true);
  same.put_data(32, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_EQ(same.get_id(), first);
  EXPECT_EQ(tex_manager::instance()->texture_pool_size(), 0u);
}

TEST_F(texture_gl_test, with_recycling_off_names_are_deleted_at_the_next_collection) {
  config_singleton::set_toggle(menu_cs_tex_cache_recycler, false);
  EXPECT_FALSE(tex_manager::instance()->recycling_enabled());
  gl_uint name = 0;
  {
    texture_rectangle t(true);
    t.put_data(8, 8, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
    name = t.get_id();
  }
  EXPECT_EQ(tex_manager::instance()->names_to_delete(), std::vector<gl_uint>{name});
  EXPECT_TRUE(glIsTexture(name));
  tex_manager::instance()->collect();
  EXPECT_FALSE(glIsTexture(name));
}

TEST_F(texture_gl_test, the_pool_evicts_oldest_blocks_beyond_its_budget) {
  constexpr int w = 64, h = 64;  // 16 KiB each in GL_RGBA8
  tex_manager::instance()->set_texture_pool_limit(2 * w * h * 4);
  std::vector<gl_uint> names;
  ulra::test::report_capture capture;
  {
    std::vector<texture_rectangle> held;
    for (int i = 0; i < 3; ++i) held.emplace_back(true);  // three blocks, not copies of one
    for (auto& t : held) {
      t.put_data(w, h, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
      names.push_back(t.get_id());
    }
  }  // released in order: the third addition goes over the budget
  EXPECT_EQ(tex_manager::instance()->texture_pool_size(), 2u);
  EXPECT_EQ(tex_manager::instance()->texture_pool_bytes(), 2u * w * h * 4);
  EXPECT_EQ(capture.count("Tex manager full, releasing textures : "), 1);
  EXPECT_EQ(tex_manager::instance()->names_to_delete(), std::vector<gl_uint>{names[0]});
}

// The pooled copy of a released block takes over its pending upload fence;
// the next owner waits on it and can fence its own upload.
TEST_F(texture_gl_test, a_pooled_block_keeps_the_fence_of_the_released_block) {
  gl_sync fence = nullptr;
  {
    texture_rectangle t(true);
    t.put_data(16, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
    t.set_fence();
    fence = t.block()->fence_.get();
    ASSERT_NE(fence, nullptr);
  }
  glFinish();
  auto pooled = tex_manager::instance()->get_recycled_texture(16, 16, 1, GL_RGBA8, GL_TEXTURE_RECTANGLE);
  ASSERT_TRUE(pooled);
  EXPECT_EQ(pooled->fence_.get(), fence);
  EXPECT_TRUE(glIsSync(static_cast<GLsync>(fence)));
  tex_manager::instance()->recycle_texture(*pooled);
  pooled->valid_ = false;  // handed back to the pool by hand
  pooled.reset();

  ulra::test::report_capture capture;
  texture_rectangle next(true);
  next.put_data(16, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  EXPECT_FALSE(next.block()->fence_.is_set());  // waited on when the block was taken
  next.set_fence();
  EXPECT_TRUE(next.sync_wait());
  EXPECT_FALSE(capture.contains("fence_id_ == 0"));
}

// A forced upload reads from the bound pixel-unpack buffer; without one it is
// skipped rather than read from the offset as a client address.
TEST_F(texture_gl_test, a_forced_upload_without_unpack_buffer_is_skipped) {
  texture_rectangle t(true);
  const auto p = pattern(4, 4);
  t.put_data(4, 4, p.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  ulra::test::report_capture capture;
  t.put_data(4, 4, reinterpret_cast<const void*>(std::uintptr_t{64}), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
  EXPECT_TRUE(capture.contains("no pixel-unpack buffer bound, upload skipped."));
  EXPECT_EQ(texels(t), p);
}

TEST_F(texture_gl_test, handles_share_blocks_and_foreign_names_are_never_released) {
  GLuint foreign = 0;
  glGenTextures(1, &foreign);
  glBindTexture(GL_TEXTURE_RECTANGLE, foreign);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  { texture_rectangle wrapped(GL_RGBA8, foreign, 4, 4, 1); }
  tex_manager::instance()->collect();
  EXPECT_TRUE(glIsTexture(foreign));
  EXPECT_EQ(tex_manager::instance()->texture_pool_size(), 0u);
  glDeleteTextures(1, &foreign);

  texture_indexed indexed(true);
  indexed.index_values_[1] = 5;
  auto copy = clone(indexed);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_type(), 7);
  EXPECT_TRUE(copy->is_a(4));
  EXPECT_EQ(copy->block(), indexed.block());
  EXPECT_EQ(static_cast<texture_indexed&>(*copy).index_values_[1], 5);

  texture_ui ui(true);
  ui.put_data(400, 10, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  ui.set_scale(2);
  EXPECT_EQ(ui.width(), 200);

  ulra::test::report_capture capture;
  texture_rectangle rect(true);
  EXPECT_FALSE(rect.generate_mipmaps());
  EXPECT_TRUE(capture.contains("Texture type does not support mipmapping."));
}

TEST(texture_formats_test, sizes_and_alpha_tables) {
  struct row {
    gl_enum format;
    int bits;
  };
  for (auto r : {row{GL_LUMINANCE, 24}, row{GL_DEPTH_STENCIL, 64}, row{GL_RGBA8, 32}, row{GL_RGBA16F, 64},
                 row{GL_RGB32F, 96}, row{GL_R8, 8}, row{3, 24}})
    EXPECT_EQ(bits_per_pixel(r.format), r.bits) << r.format;
  EXPECT_EQ(pixel_bits(GL_RGB, GL_UNSIGNED_BYTE), 24);
  EXPECT_EQ(pixel_bits(GL_RGBA, GL_HALF_FLOAT), 64);
  EXPECT_EQ(pixel_bits(GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV), 32);
  EXPECT_EQ(bytes_per_pixel(GL_RGBA, GL_FLOAT), 16);
  EXPECT_TRUE(is_rgba_format(GL_RGBA16F));
  EXPECT_FALSE(is_rgba_format(GL_RGBA8));
}

// The texture's has_alpha and format_has_alpha answer from one table: every
// format with an alpha channel, and none without.
TEST(texture_formats_test, alpha_table_covers_every_texture_format) {
  for (gl_enum f : {gl_enum(4),
                    gl_enum(GL_RGBA),
                    gl_enum(GL_RGBA2),
                    gl_enum(GL_RGBA4),
                    gl_enum(GL_RGB5_A1),
                    gl_enum(GL_RGBA8),
                    gl_enum(GL_RGBA12),
                    gl_enum(GL_RGBA16),
                    gl_enum(GL_BGRA),
                    gl_enum(GL_COMPRESSED_RGBA),
                    gl_enum(GL_RGBA16F),
                    gl_enum(GL_RGBA32F),
                    gl_enum(GL_SRGB8_ALPHA8),
                    gl_enum(GL_COMPRESSED_SRGB_ALPHA),
                    gl_enum(GL_RGBA8I),
                    gl_enum(GL_RGBA16I),
                    gl_enum(GL_RGBA32I),
                    gl_enum(GL_RGBA8UI),
                    gl_enum(GL_RGBA16UI),
                    gl_enum(GL_RGBA32UI),
                    gl_enum(GL_RGBA8_SNORM)})
    EXPECT_TRUE(format_has_alpha(f)) << f;
  for (gl_enum f : {gl_enum(3), gl_enum(GL_RGB), gl_enum(GL_RGB8), gl_enum(GL_RGB16F), gl_enum(GL_RGB32F),
                    gl_enum(GL_BGR), gl_enum(GL_LUMINANCE), gl_enum(GL_R8), gl_enum(GL_RG16F), gl_enum(GL_SRGB8),
                    gl_enum(GL_DEPTH_COMPONENT24), gl_enum(GL_DEPTH_STENCIL), gl_enum(GL_COMPRESSED_RGB)})
    EXPECT_FALSE(format_has_alpha(f)) << f;
}

}  // namespace
}  // namespace ulra::gl::test
