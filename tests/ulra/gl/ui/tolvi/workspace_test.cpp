#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/workspace.h"

namespace ulra::tolvi::test {
namespace {

class workspace_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
  }

  // A top-level window with a set size (so it no longer sizes itself).
  test_container* window(const std::string& label, std::int32_t id, ivec2 position, ivec2 size) {
    auto* c = new test_container(label, id);
    root()->add_container(c);
    c->set_position(position);
    c->set_size(size);
    return c;
  }

  std::vector<event> events;
};

struct placement {
  ivec2 position;
  ivec2 size;
  bool visible, folded, collapsed, maximized;
  bool operator==(const placement&) const = default;
};

placement placement_of(const container& c) {
  return {c.get_position(), c.get_expanded_size(), c.is_visible(), c.is_folded(), c.is_collapsed(), c.is_maximized()};
}

TEST_F(workspace_test, a_saved_slot_is_one_line_in_the_element_format) {
  window("a", 11, {5, 6}, {200, 100});
  auto* hidden = window("b", 12, {7, 8}, {300, 150});
  hidden->hide();
  window("no id", invalid_id, {0, 0}, {150, 50});
  ASSERT_TRUE(root()->save_workspace(3));
  EXPECT_EQ(root()->get_workspace(3),
            "<tolvi_workspace> "
            "<widget_pos> 11 5 6 </widget_pos> <widget_size> 11 200 100 </widget_size> "
            "<widget_visibility> 11 1 </widget_visibility>  <widget_mini> 11 0  </widget_mini>  "
            "<widget_maxi> 11 0  </widget_maxi> "
            "<widget_pos> 12 7 8 </widget_pos> <widget_size> 12 300 150 </widget_size> "
            "<widget_visibility> 12 0 </widget_visibility>  <widget_mini> 12 0  </widget_mini>  "
            "<widget_maxi> 12 0  </widget_maxi> "
            "</tolvi_workspace> ");
}

TEST_F(workspace_test, loading_a_saved_slot_puts_every_window_back) {
  auto* plain = window("plain", 1, {10, 20}, {200, 100});
  auto* folding = window("folding", 2, {30, 40}, {220, 120});
  auto* part = new test_item("part", 21);
  folding->add_item(part);
  folding->set_unfold_items(true, {part});
  folding->toggle_unfold();
  auto* minimised = window("minimised", 3, {50, 60}, {240, 140});
  minimised->collapse();
  auto* maximised = window("maximised", 4, {70, 80}, {260, 160});
  maximised->set_maximized_flag(true);
  auto* hidden = window("hidden", 5, {90, 100}, {280, 180});
  hidden->hide();

  const std::vector<container*> all{plain, folding, minimised, maximised, hidden};
  std::vector<placement> before;
  for (const container* c : all) before.push_back(placement_of(*c));
  ASSERT_TRUE(root()->save_workspace(2));

  for (container* c : all) {
    c->set_position(1, 1);
    c->set_size(500, 400);
    c->set_visible(c != plain ? !c->is_visible() : true);
    c->set_maximized_flag(!c->is_maximized());
    c->is_collapsed() ? c->expand() : c->collapse();
  }
  folding->toggle_unfold();

  ASSERT_TRUE(root()->load_workspace(2));
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(placement_of(*all[i]), before[i]) << all[i]->get_label();
  EXPECT_EQ(plain->get_placement(), 0);  // fixed where the workspace put it
}

TEST_F(workspace_test, a_minimised_window_keeps_the_size_it_opens_to) {
  auto* c = window("w", 1, {0, 0}, {300, 200});
  c->collapse();
  ASSERT_TRUE(root()->save_workspace(1));
  c->expand();
  c->set_size(400, 300);
  ASSERT_TRUE(root()->load_workspace(1));
  EXPECT_TRUE(c->is_collapsed());
  c->expand();
  EXPECT_EQ(c->get_size(), (ivec2{300, 200}));
}

TEST_F(workspace_test, slot_zero_at_start_is_the_empty_workspace) {
  auto* c = window("w", 10100221, {10, 10}, {200, 100});
  EXPECT_TRUE(root()->load_workspace(0));
  EXPECT_EQ(c->get_position(), (ivec2{10, 10}));
  EXPECT_TRUE(c->is_visible());
}

TEST_F(workspace_test, a_slot_without_a_workspace_element_uses_its_default) {
  auto* c = window("w", 10100221, {10, 10}, {200, 100});
  for (const std::string text : {"", "garbage", "<tolvi_wp> </tolvi_wp>"}) {
    c->set_position(10, 10);
    c->show();
    ASSERT_TRUE(root()->set_workspace(1, text));
    EXPECT_TRUE(root()->load_workspace(1)) << text;
    EXPECT_EQ(c->get_position(), (ivec2{50, 50})) << text;
    EXPECT_FALSE(c->is_visible()) << text;
  }
  EXPECT_TRUE(default_workspaces()[1].starts_with(
      "<tolvi_workspace> <widget_pos> 10100221 50 50 </widget_pos> <widget_visibility> 10100221 0 "
      "</widget_visibility>  <widget_mini> 10100221 0  </widget_mini>"));
}

TEST_F(workspace_test, slots_outside_zero_to_four_change_nothing) {
  window("w", 1, {0, 0}, {200, 100});
  for (const std::int32_t slot : {-1, 5, 1000}) {
    EXPECT_FALSE(root()->save_workspace(slot));
    EXPECT_FALSE(root()->load_workspace(slot));
    EXPECT_FALSE(root()->set_workspace(slot, "x"));
    EXPECT_EQ(root()->get_workspace(slot), "");
  }
}

TEST_F(workspace_test, a_text_with_a_line_break_is_refused) {
  root()->set_workspace(2, "kept");
  ulra::test::report_capture capture;
  EXPECT_FALSE(root()->set_workspace(2, "<tolvi_workspace>\n</tolvi_workspace>"));
  EXPECT_FALSE(root()->set_workspace(2, "a\rb"));
  EXPECT_EQ(capture.asserts().size(), 2u);
  EXPECT_EQ(root()->get_workspace(2), "kept");
}

TEST_F(workspace_test, reset_gives_every_slot_its_default) {
  for (std::int32_t slot = 0; slot < workspace_slot_count; ++slot) root()->set_workspace(slot, "x");
  root()->reset_workspaces();
  for (std::int32_t slot = 0; slot < workspace_slot_count; ++slot)
    EXPECT_EQ(root()->get_workspace(slot), default_workspaces()[static_cast<std::size_t>(slot)]);
  EXPECT_EQ(root()->get_workspace(0), "<tolvi_workspace> </tolvi_workspace>");
}

TEST_F(workspace_test, a_self_sizing_window_keeps_its_size_unless_it_has_a_maximise_button) {
  auto* self_sizing = new test_container("self", 1);
  root()->add_container(self_sizing);
  auto* with_button = new test_container("button", 2);
  with_button->set_maximize_button(true);
  root()->add_container(with_button);
  const ivec2 own_size = self_sizing->get_size();
  ASSERT_TRUE(self_sizing->is_auto_size());

  root()->set_workspace(4,
                        "<tolvi_workspace> <widget_size> 1 333 222 </widget_size> "
                        "<widget_pos> 1 7 9 </widget_pos> <widget_size> 2 333 222 </widget_size> "
                        "</tolvi_workspace>");
  ASSERT_TRUE(root()->load_workspace(4));
  EXPECT_EQ(self_sizing->get_size(), own_size);
  EXPECT_EQ(self_sizing->get_position(), (ivec2{7, 9}));
  EXPECT_EQ(with_button->get_size(), (ivec2{333, 222}));
  EXPECT_TRUE(with_button->is_auto_size());

  ASSERT_EQ(events.size(), 1u);  // delivered before loading returned
  EXPECT_EQ(events[0].kind(), event_kind::resized);
  EXPECT_EQ(events[0].id, 2);
  EXPECT_EQ(events[0].s_value, "button");
  EXPECT_EQ(events[0].a_data, 333);
  EXPECT_EQ(events[0].b_data, 222);
}

TEST_F(workspace_test, listeners_may_delete_windows_but_not_apply_a_workspace_again) {
  auto* doomed = window("doomed", 1, {0, 0}, {200, 100});
  doomed->set_maximize_button(true);
  auto* other = window("other", 2, {0, 0}, {200, 100});
  other->set_maximize_button(true);
  root()->set_workspace(1,
                        "<tolvi_workspace> <widget_size> 1 300 200 </widget_size> "
                        "<widget_size> 2 300 200 </widget_size> </tolvi_workspace>");
  int reloads = 0;
  root()->set_event_callback([&](const event& e) {
    if (e.id == 1) root()->remove_container(root()->get_top_container(1), true);
    if (e.id == 2) {
      ++reloads;
      EXPECT_FALSE(root()->load_workspace(1));
    }
  });
  ulra::test::report_capture capture;
  EXPECT_TRUE(root()->load_workspace(1));
  EXPECT_EQ(root()->get_top_container(1), nullptr);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"!applying_workspace_"});
  EXPECT_TRUE(root()->load_workspace(1));  // afterwards it applies again
}

TEST_F(workspace_test, entries_apply_to_the_later_of_two_windows_with_one_id) {
  auto* first = window("first", 7, {0, 0}, {200, 100});
  auto* second = window("second", 7, {0, 0}, {200, 100});
  root()->set_workspace(1, "<tolvi_workspace> <widget_pos> 7 40 50 </widget_pos> </tolvi_workspace>");
  ASSERT_TRUE(root()->load_workspace(1));
  EXPECT_EQ(first->get_position(), (ivec2{0, 0}));
  EXPECT_EQ(second->get_position(), (ivec2{40, 50}));
}

TEST_F(workspace_test, a_window_without_folding_writes_and_takes_no_fold_entry) {
  auto* c = window("w", 1, {0, 0}, {200, 100});
  ASSERT_TRUE(root()->save_workspace(1));
  EXPECT_EQ(root()->get_workspace(1).find("widget_fold"), std::string::npos);
  root()->set_workspace(1, "<tolvi_workspace> <widget_fold> 1 1 </widget_fold> </tolvi_workspace>");
  EXPECT_TRUE(root()->load_workspace(1));
  EXPECT_FALSE(c->is_folded());
}

TEST_F(workspace_test, bad_workspace_texts_are_reported_and_keep_what_was_read) {
  struct bad_case {
    const char* name;
    std::string text;
    bool result;
    std::vector<std::string> reports;
    ivec2 position;  // of window 1 afterwards
  };
  const std::vector<bad_case> cases{
      {"missing entry end",
       "<tolvi_workspace> <widget_pos> 1 5 6 <widget_mini> 1 0 </widget_mini> </tolvi_workspace>", true,
       {"token == \"</widget_pos>\""}, {5, 6}},
      {"truncated", "<tolvi_workspace> <widget_pos> 1 5 6 </widget_pos> <widget_size> 1 30", false,
       {"token == \"</tolvi_workspace>\""}, {5, 6}},
      {"no element end", "<tolvi_workspace> <widget_pos> 1 5 6 </widget_pos>", false,
       {"token == \"</tolvi_workspace>\""}, {5, 6}},
      {"bad number", "<tolvi_workspace> <widget_pos> 1 five 6 </widget_pos> </tolvi_workspace>", false,
       {"token == \"</tolvi_workspace>\""}, {0, 0}},
      {"huge numbers saturate",
       "<tolvi_workspace> <widget_pos> 1 1e300 -1e300 </widget_pos> </tolvi_workspace>", true, {},
       {2147483647, -2147483647 - 1}},
      {"invalid id and unknown window",
       "<tolvi_workspace> <widget_pos> -999999999 5 6 </widget_pos> <widget_pos> 99 5 6 </widget_pos> "
       "<unknown> 3 </tolvi_workspace>",
       true, {}, {0, 0}},
      {"reals truncated", "<tolvi_workspace> <widget_pos> 1 5.9 -6.9 </widget_pos> </tolvi_workspace>", true, {},
       {5, -6}},
  };
  for (const bad_case& c : cases) {
    auto* w = window("w", 1, {0, 0}, {200, 100});
    root()->set_workspace(1, c.text);
    ulra::test::report_capture capture;
    EXPECT_EQ(root()->load_workspace(1), c.result) << c.name;
    EXPECT_EQ(capture.expressions(), c.reports) << c.name;
    EXPECT_EQ(w->get_position(), c.position) << c.name;
    root()->remove_container(w, true);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
