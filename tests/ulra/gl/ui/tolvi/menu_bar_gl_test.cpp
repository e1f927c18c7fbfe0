// The menu bar drawn against a reference picture, and driven through real X
// input: xdotool opens a drop menu from the bar, slides to the next header
// without a click and chooses an entry whose shortcut text is shown.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "support/wait.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/contextual_menu.h"
#include "ulra/gl/ui/tolvi/menu_bar.h"
#include "x_input.h"

namespace ulra::tolvi::test {
namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};
constexpr std::int32_t save_command = 501;

// A drop menu standing in for the contextual menu: its entries in a column;
// a release on a menu button runs its command for the caller 77 and closes
// the menu.
class chooser_menu : public container {
 public:
  explicit chooser_menu(const std::string& title) : container(title, invalid_id, true, false, false) {
    set_margin(1);
    set_item_spacing(0);
    set_draw_background(true);
  }
  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::contextual_menu); }
  bool on_mouse(mouse_event& e) override {
    if (e.pointer_state != 1) return true;
    if (auto* b = dynamic_cast<menu_button*>(pick(e.local_position, {false, false, false}))) {
      b->send_command(77, "viewer");
      hide();
    }
    return true;
  }
};

key_shortcut ctrl_s() {
  key_shortcut s;
  s.key = 'S';
  s.ctrl = true;
  s.command_id = save_command;
  return s;
}

// File (Save with Ctrl+S, a checked Snap toggle) and Edit (Undo).
menu* build_bar(menu_button** save) {
  auto* bar = new menu("Kaveli", 10);
  bar->set_font(k_font);
  auto* file = new chooser_menu("File");
  *save = new menu_button("Save", save_command);
  auto* snap = new menu_toggle("Snap", 502, true);
  for (item* entry : std::vector<item*>{*save, snap}) {
    entry->set_font(k_font);
    file->add_item(entry);
  }
  auto* edit = new chooser_menu("Edit");
  auto* undo = new menu_button("Undo", 503);
  undo->set_font(k_font);
  edit->add_item(undo);
  bar->add_menu(file);
  bar->add_menu(edit);
  for (sub_menu_toggle* header : bar->get_headers()) header->set_font(k_font);
  return bar;
}

class menu_bar_draw_gl_test : public skinned_gl_test {
 protected:
  static constexpr int k_width = 240, k_height = 90;
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.2, 0.4, 0.8, 1.0);
  }
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(menu_bar_draw_gl_test, an_open_drop_menu_shows_its_entries_with_their_shortcuts) {
  root()->add_shortcut(ctrl_s());
  menu_button* save = nullptr;
  menu* bar = build_bar(&save);
  root()->set_menu(bar);
  bar->set_height(18);
  EXPECT_EQ(save->get_shortcut_text(), "Ctrl+S");
  bar->open_drop_menu(0, true);
  save->set_highlighted(true);
  // The drop menu fades in over 300 ms.
  gl::test::render(k_width, k_height, [] { root()->draw(); });
  clock.advance_ns(400'000'000);
  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "menu_bar", 8, 40));
  // The open header is filled with the highlight colour.
  const item* header = bar->get_headers()[0];
  const auto lit = pixel(shot, header->get_position().x + 1, header->get_position().y + 1);
  EXPECT_NEAR(lit[0], 51, 3);
  EXPECT_NEAR(lit[2], 204, 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A collapsed bar draws nothing, not even its title.
  bar->close_drop_menus();
  root()->set_open_menu(nullptr);
  bar->collapse();
  const auto empty = gl::test::render(k_width, k_height, [] { root()->draw(); });
  const auto bar_pixel = pixel(empty, k_width - 5, 5);
  const auto clear_pixel = pixel(empty, k_width - 5, k_height - 5);
  EXPECT_EQ(bar_pixel, clear_pixel);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

class menu_bar_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi menu bar", 400, 200));
    root()->add_shortcut(ctrl_s());
    bar_ = build_bar(&save_);
    root()->set_menu(bar_);
    root()->set_event_callback([this](const event& e) { received_.push_back(e); });
    ASSERT_TRUE(show_and_focus(*window_));
  }
  bool move_to(ivec2 p) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(p.x), std::to_string(p.y)});
  }
  bool click_at(ivec2 p) { return move_to(p) && xdotool({"click", "1"}); }
  ivec2 header_centre(std::size_t i) const {
    const item* h = bar_->get_headers()[i];
    return {h->get_position().x + h->get_width() / 2, h->get_position().y + h->get_height() / 2};
  }

  menu* bar_ = nullptr;
  menu_button* save_ = nullptr;
  std::vector<event> received_;
};

TEST_F(menu_bar_input_gl_test, a_menu_opened_from_the_bar_runs_the_chosen_entry) {
  container* file = bar_->get_drop_menus()[0];
  container* edit = bar_->get_drop_menus()[1];
  ASSERT_TRUE(click_at(header_centre(0)));
  ASSERT_TRUE(pump_until([&] { return file->is_visible(); }));
  EXPECT_TRUE(bar_->is_active());

  // Sliding to the next header switches menus without a click, and back.
  ASSERT_TRUE(move_to(header_centre(1)));
  ASSERT_TRUE(pump_until([&] { return edit->is_visible() && !file->is_visible(); }));
  ASSERT_TRUE(move_to(header_centre(0)));
  ASSERT_TRUE(pump_until([&] { return file->is_visible() && !edit->is_visible(); }));

  received_.clear();
  const ivec2 at = save_->get_absolute_position();
  ASSERT_TRUE(click_at({at.x + 10, at.y + save_->get_height() / 2}));
  ASSERT_TRUE(pump_until([&] {
    for (const event& e : received_)
      if (e.type == 28) return true;
    return false;
  }));
  const event* chosen = nullptr;
  for (const event& e : received_)
    if (e.type == 28) chosen = &e;
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->event_type, 0);
  EXPECT_EQ(chosen->id, save_command);
  EXPECT_EQ(chosen->caller_id, 77);
  EXPECT_EQ(chosen->s_value, "viewer");
  EXPECT_EQ(save_->get_shortcut_text(), "Ctrl+S");
  ASSERT_TRUE(pump_until([&] { return !root()->is_menu_open(); }));
  EXPECT_FALSE(file->is_visible());
  EXPECT_FALSE(bar_->get_headers()[0]->is_checked());
}

// The bar's real drop menus: contextual menus acting for the caller 91.
TEST_F(menu_bar_input_gl_test, a_contextual_drop_menu_runs_the_chosen_entry_for_its_caller) {
  root()->set_menu(nullptr);
  auto* bar = new menu("Kaveli", 20);
  auto* show = new contextual_menu("Show", 21, nullptr);
  auto* save = new menu_button("Save", save_command);
  show->add_item(save);
  show->add_item(new menu_toggle("Loop", 504, false));
  show->set_caller(91, "stage");
  bar->add_menu(show);
  root()->set_menu(bar);
  received_.clear();
  const item* header = bar->get_headers()[0];
  ASSERT_TRUE(click_at({header->get_position().x + header->get_width() / 2, header->get_height() / 2}));
  ASSERT_TRUE(pump_until([&] { return show->is_visible(); }));
  ASSERT_FALSE(received_.empty());
  EXPECT_EQ(received_[0].type, 26);
  EXPECT_EQ(received_[0].event_type, 24);
  EXPECT_EQ(received_[0].caller_id, 91);

  const ivec2 at = save->get_absolute_position();
  ASSERT_TRUE(click_at({at.x + 10, at.y + save->get_height() / 2}));
  const auto chosen = [&]() -> const event* {
    for (const event& e : received_)
      if (e.type == 28) return &e;
    return nullptr;
  };
  ASSERT_TRUE(pump_until([&] { return chosen() != nullptr; }));
  EXPECT_EQ(chosen()->id, save_command);
  EXPECT_EQ(chosen()->caller_id, 91);
  EXPECT_EQ(chosen()->caller_string_id, "stage");
  EXPECT_EQ(save->get_shortcut_text(), "Ctrl+S");
  ASSERT_TRUE(pump_until([&] { return !show->is_visible(); }));
  EXPECT_FALSE(root()->is_menu_open());
}

}  // namespace
}  // namespace ulra::tolvi::test
