#include "ulra/gl/ui/tolvi/texture_inspector.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/render_target_support.h"  // before the fixture, which uses it
#include "skinned_gl_fixture.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

// One row of the inspector: the caption and the icon's size.
struct row {
  std::string caption;
  ivec2 icon_size;
  bool operator==(const row&) const = default;
};

void PrintTo(const row& r, std::ostream* os) {
  *os << '"' << r.caption << "\" " << r.icon_size.x << "x" << r.icon_size.y;
}

class texture_inspector_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    panel = new widget("Textures", 10141002, true, true, false);
    root()->add_container(panel);
  }
  void TearDown() override {
    gl::tex_manager::instance()->clear_pools();
    gl::tex_manager::instance()->collect();
    skinned_gl_test::TearDown();
  }

  // The inspector's children as rows, checking that they pair up.
  std::vector<row> rows() const {
    std::vector<row> out;
    const std::int32_t n = panel->get_item_count();
    EXPECT_EQ(n % 2, 0);
    for (std::int32_t i = 0; i + 1 < n; i += 2) {
      auto* picture = dynamic_cast<icon*>(panel->get_item(i));
      auto* caption = dynamic_cast<label*>(panel->get_item(i + 1));
      if (!picture || !caption) {
        ADD_FAILURE() << "child " << i << " is no icon and caption pair";
        return out;
      }
      EXPECT_EQ(caption->get_size(), (ivec2{200, 20}));
      out.push_back({caption->get_label(), picture->get_size()});
    }
    return out;
  }

  // The rows of the test's textures, sorted by GL name as the registry
  // lists them (the fixture's skin and fonts hold no rectangle textures).
  static std::vector<row> expected_rows(std::vector<std::pair<const gl::texture*, row>> known) {
    std::sort(known.begin(), known.end(),
              [](const auto& a, const auto& b) { return a.first->get_id() < b.first->get_id(); });
    std::vector<row> out;
    for (const auto& entry : known) out.push_back(entry.second);
    return out;
  }

  static std::string caption(const gl::texture& t, const std::string& size) {
    return "id: " + std::to_string(t.get_id()) + " size: " + size;
  }

  widget* panel = nullptr;  // owned by the root
};

TEST_F(texture_inspector_gl_test, lists_rectangle_textures_with_captions_and_bounded_icons) {
  auto small = std::make_unique<gl::texture_rectangle>(true);
  small->put_data(64, 32, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  gl::texture_rectangle wide(true);
  wide.put_data(300, 100, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  gl::texture_rectangle tall(true);
  tall.put_data(250, 500, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  gl::texture_2d flat(true);  // not a rectangle: not listed
  flat.put_data(40, 40, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  // A registered handle whose block has no size.
  GLuint foreign_name = 0;
  glGenTextures(1, &foreign_name);
  gl::texture_rectangle sizeless(GL_RGBA8, foreign_name, 0, 0, 1);
  gl::tex_manager::instance()->register_texture(&sizeless);

  std::vector<std::pair<const gl::texture*, row>> known = {
      {small.get(), {caption(*small, "64x32"), {64, 32}}},
      {&wide, {caption(wide, "300x100"), {200, 66}}},
      {&tall, {caption(tall, "250x500"), {200, 400}}},
      {&sizeless, {caption(sizeless, "0x0"), {200, 200}}},
  };
  ASSERT_TRUE(fill_inspector(*gl::tex_manager::instance(), *panel));
  const std::vector<row> first = rows();
  EXPECT_EQ(first, expected_rows(known));
  // Each icon shows its texture's image.
  const std::vector<const gl::texture*> entries = gl::tex_manager::instance()->inspector_entries();
  for (std::size_t k = 0; k < entries.size(); ++k)
    EXPECT_EQ(static_cast<icon*>(panel->get_item(static_cast<std::int32_t>(2 * k)))->get_texture().block(),
              entries[k]->block());

  // Children are reused; a texture that goes away takes its row with it
  // and releases the icon's share of its image.
  const item* first_icon = panel->get_item(0);
  const std::weak_ptr<gl::shared_texture> small_image = small->block();
  small.reset();
  known.erase(known.begin());
  ASSERT_TRUE(fill_inspector(*gl::tex_manager::instance(), *panel));
  EXPECT_EQ(rows(), expected_rows(known));
  EXPECT_EQ(panel->get_item_count(), static_cast<std::int32_t>(2 * first.size() - 2));
  EXPECT_EQ(panel->get_item(0), first_icon);
  EXPECT_TRUE(small_image.expired());

  gl::tex_manager::instance()->unregister_texture(&sizeless);
  glDeleteTextures(1, &foreign_name);
}

TEST_F(texture_inspector_gl_test, a_hidden_or_folded_inspector_lets_go_of_every_texture) {
  auto t = std::make_unique<gl::texture_rectangle>(true);
  t->put_data(32, 32, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  const std::weak_ptr<gl::shared_texture> image = t->block();

  for (const bool collapse : {false, true}) {
    SCOPED_TRACE(collapse ? "collapsed" : "hidden");
    ASSERT_TRUE(fill_inspector(*gl::tex_manager::instance(), *panel));
    ASSERT_GT(panel->get_item_count(), 0);
    if (collapse) panel->collapse();
    else panel->hide();
    EXPECT_FALSE(fill_inspector(*gl::tex_manager::instance(), *panel));
    EXPECT_EQ(panel->get_item_count(), 0);
    if (collapse) panel->expand();
    else panel->show();
  }

  // A texture destroyed while the inspector is hidden is not kept alive.
  ASSERT_TRUE(fill_inspector(*gl::tex_manager::instance(), *panel));
  panel->hide();
  t.reset();
  EXPECT_FALSE(image.expired());  // the icon still shares it
  fill_inspector(*gl::tex_manager::instance(), *panel);
  EXPECT_TRUE(image.expired());
}

TEST_F(texture_inspector_gl_test, children_of_other_kinds_are_replaced_by_rows) {
  gl::texture_rectangle t(true);
  t.put_data(16, 8, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  panel->add_item(new label("stray", invalid_id));
  ASSERT_TRUE(fill_inspector(*gl::tex_manager::instance(), *panel));
  EXPECT_EQ(rows(), expected_rows({{&t, {caption(t, "16x8"), {16, 8}}}}));
}

}  // namespace
}  // namespace ulra::tolvi::test
