#include "ulra/gl/ui/tolvi/undo_stack_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

// An editor whose actions are numbered edits; the reverse of an action
// keeps its description, so a line keeps its text between the stacks.
class numbered_editor : public undoable_object {
 public:
  const std::string& get_type_id() const override { return type_id_; }
  std::unique_ptr<undo_action> create_reverse_action(const undo_action& action) override {
    return std::make_unique<undo_action>(this, "edit", action.action_description);
  }
  void apply_undo(const undo_action&) override {}

  std::unique_ptr<undo_action> edit(const std::string& description) {
    return std::make_unique<undo_action>(this, "edit", description);
  }

 private:
  std::string type_id_ = "numbered_editor";
};

// What a line shows: its text and, for a coloured line, its colour.
struct expected_line {
  std::string text;
  std::optional<rgba> colour;
};

class undo_stack_panel_test : public tolvi_test {
 protected:
  // The panel's lines as shown, checked for their common look on the way.
  static std::vector<expected_line> lines_of(const widget& w) {
    const label plain("plain", invalid_id);
    std::vector<expected_line> out;
    for (item* it : w.get_items()) {
      EXPECT_EQ(it->get_type(), static_cast<std::int32_t>(item_type::label));
      EXPECT_EQ(it->get_size(), (ivec2{160, 16}));
      EXPECT_EQ(it->get_id(), invalid_id);
      if (it->get_skin_type_value() == plain.get_skin_type_value()) {
        EXPECT_EQ(it->get_first_colour(), plain.get_first_colour());
        out.push_back({it->get_label(), std::nullopt});
        continue;
      }
      EXPECT_EQ(it->get_skin_type_value(), 15);
      EXPECT_EQ(it->get_first_colour(), it->get_second_colour());
      out.push_back({it->get_label(), it->get_first_colour()});
    }
    return out;
  }

  static void expect_lines(const widget* w, const std::vector<expected_line>& expected) {
    ASSERT_NE(w, nullptr);
    const std::vector<expected_line> shown = lines_of(*w);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_EQ(shown[i].text, expected[i].text);
      EXPECT_EQ(shown[i].colour, expected[i].colour);
    }
  }

  static constexpr rgba present = undo_stack_panel::present_colour;
  static constexpr rgba past = undo_stack_panel::past_colour;
  static constexpr rgba redo = undo_stack_panel::redo_colour;

  undo_manager manager;
  numbered_editor editor;
};

TEST_F(undo_stack_panel_test, lists_the_stacks_with_the_present_state_highlighted_and_follows_undo_and_redo) {
  undo_stack_panel panel(manager, *root());
  panel.create_panel(undo_stack_panel::product_panel_id);
  widget* w = panel.get_panel();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->get_label(), "Undo Stack");
  EXPECT_EQ(w->get_id(), 120300000);
  EXPECT_EQ(root()->get_top_container(120300000), w);
  EXPECT_EQ(w->get_min_size(), (ivec2{160, 160}));
  EXPECT_EQ(w->get_max_size().y, 320);
  expect_lines(w, {{"No Action", present}});

  manager.push_action(editor.edit("Move 1"));
  manager.push_action(editor.edit("Move 2"));
  manager.push_action(editor.edit("Move 3"));
  expect_lines(w, {{"No Action", std::nullopt}, {"Move 1", past}, {"Move 2", past}, {"Move 3", present}});

  manager.undo();
  expect_lines(w, {{"No Action", std::nullopt}, {"Move 1", past}, {"Move 2", present}, {"Move 3", redo}});

  // The next action to redo comes first among the redo lines.
  manager.undo();
  manager.undo();
  expect_lines(w, {{"No Action", present}, {"Move 1", redo}, {"Move 2", redo}, {"Move 3", redo}});

  manager.redo();
  expect_lines(w, {{"No Action", std::nullopt}, {"Move 1", present}, {"Move 2", redo}, {"Move 3", redo}});

  // A new action drops the redo stack.
  manager.push_action(editor.edit("Rename"));
  expect_lines(w, {{"No Action", std::nullopt}, {"Move 1", past}, {"Rename", present}});

  manager.clear();
  expect_lines(w, {{"No Action", present}});
}

TEST_F(undo_stack_panel_test, a_long_list_scrolls_to_the_present_state) {
  undo_stack_panel panel(manager, *root());
  panel.create_panel(undo_stack_panel::product_panel_id);
  for (int i = 1; i <= 20; ++i) manager.push_action(editor.edit("Move " + std::to_string(i)));
  const widget* w = panel.get_panel();
  EXPECT_EQ(w->get_height(), 320);
  ASSERT_TRUE(w->is_vertical_scroll_shown());
  EXPECT_EQ(w->get_vertical_scroll_value(), 1.0);  // 21 lines, the last one present
  for (int i = 0; i < 10; ++i) manager.undo();
  EXPECT_EQ(w->get_vertical_scroll_value(), 0.5);  // line 10 of 0..20
}

TEST_F(undo_stack_panel_test, a_hidden_panel_skips_refreshes_and_catches_up_when_shown) {
  undo_stack_panel panel(manager, *root());
  panel.show_panel(true);  // no panel yet: nothing
  EXPECT_EQ(panel.get_panel(), nullptr);
  EXPECT_FALSE(panel.is_panel_visible());
  EXPECT_FALSE(panel.is_panel_focused());
  EXPECT_TRUE(root()->get_top_containers().empty());

  panel.create_panel(undo_stack_panel::product_panel_id);
  widget* w = panel.get_panel();
  panel.show_panel(false);
  EXPECT_FALSE(panel.is_panel_visible());
  manager.push_action(editor.edit("Move 1"));
  expect_lines(w, {{"No Action", present}});

  panel.show_panel(true);
  EXPECT_TRUE(panel.is_panel_visible());
  expect_lines(w, {{"No Action", std::nullopt}, {"Move 1", present}});
}

TEST_F(undo_stack_panel_test, the_menu_command_hides_the_panel_only_when_it_is_in_front) {
  undo_stack_panel panel(manager, *root());
  panel.toggle_panel();  // no panel: nothing
  panel.create_panel(undo_stack_panel::product_panel_id);
  auto* other = new test_container("Other", 7);
  root()->add_container(other);
  root()->set_foreground_container(other);
  ASSERT_TRUE(panel.is_panel_visible());
  EXPECT_FALSE(panel.is_panel_focused());

  panel.toggle_panel();  // visible behind another window: to the front
  EXPECT_TRUE(panel.is_panel_visible());
  EXPECT_TRUE(panel.is_panel_focused());
  panel.toggle_panel();  // in front: hidden
  EXPECT_FALSE(panel.is_panel_visible());
  panel.toggle_panel();  // hidden: shown in front
  EXPECT_TRUE(panel.is_panel_visible());
  EXPECT_TRUE(panel.is_panel_focused());
}

TEST_F(undo_stack_panel_test, a_new_id_replaces_the_window_and_the_same_id_keeps_it) {
  undo_stack_panel panel(manager, *root());
  panel.create_panel(1000);
  widget* first = panel.get_panel();
  manager.push_action(editor.edit("Move 1"));

  panel.create_panel(1000);
  EXPECT_EQ(panel.get_panel(), first);
  EXPECT_EQ(root()->get_top_containers().size(), 1u);

  panel.create_panel(2000);
  EXPECT_EQ(panel.get_panel_id(), 2000);
  ASSERT_EQ(root()->get_top_containers().size(), 1u);
  EXPECT_EQ(root()->get_top_container(1000), nullptr);
  widget* second = panel.get_panel();
  EXPECT_EQ(root()->get_top_containers().front(), second);
  EXPECT_EQ(second->get_id(), 2000);
  // Built from scratch, from the manager's stacks.
  expect_lines(second, {{"No Action", std::nullopt}, {"Move 1", present}});
}

TEST_F(undo_stack_panel_test, the_window_and_the_panel_object_outlive_each_other_safely) {
  {
    undo_stack_panel panel(manager, *root());
    panel.create_panel(undo_stack_panel::product_panel_id);
  }
  // The panel object's end removed its window and its refresh.
  EXPECT_TRUE(root()->get_top_containers().empty());
  manager.push_action(editor.edit("Move 1"));

  undo_stack_panel panel(manager, *root());
  panel.create_panel(undo_stack_panel::product_panel_id);
  root()->remove_container(panel.get_panel(), true);  // the root deletes the window
  EXPECT_EQ(panel.get_panel(), nullptr);
  manager.push_action(editor.edit("Move 2"));
  panel.show_panel(true);
  EXPECT_FALSE(panel.is_panel_visible());
}

}  // namespace
}  // namespace ulra::tolvi::test
