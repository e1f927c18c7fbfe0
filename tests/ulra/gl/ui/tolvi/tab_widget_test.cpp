// The tab widget without a display: pages, the bar's tabs and combo,
// floating and docking, removing and clearing, layout, replay, the state
// element, and the lifetimes of floating pages around the tab widget's
// destruction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/tab_widget.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

class tab_widget_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
  }

  // A tab widget held by a top-level panel, with pages "Page 0".. of ids
  // 100.., each 200 x 80.
  tab_widget* make(int pages) {
    panel_ = new test_container("panel", 1);
    auto* t = new tab_widget("Settings", 10, true, false, false);
    panel_->add_item(t);
    root()->add_container(panel_);
    for (int i = 0; i < pages; ++i) {
      auto* page = new widget("Page " + std::to_string(i), 100 + i, true, false, false);
      page->set_auto_size(false);
      page->set_size(200, 80);
      t->add_page(page);
    }
    return t;
  }

  bool in_root(const container* c) const {
    const auto& tops = root()->get_top_containers();
    return std::find(tops.begin(), tops.end(), c) != tops.end();
  }

  std::vector<event> take_events() {
    root()->process_events();
    std::vector<event> out;
    out.swap(events_);
    return out;
  }

  std::vector<std::int32_t> tab_ids(const tab_widget& t) const {
    std::vector<std::int32_t> ids;
    for (const list_item* row : t.get_tab_list()->get_list_items()) ids.push_back(row->get_custom_id());
    return ids;
  }

  static std::string written(const item& it) {
    std::ostringstream out;
    it.write_xml(out);
    return out.str();
  }

  test_container* panel_ = nullptr;
  std::vector<event> events_;
};

TEST_F(tab_widget_test, pages_become_tabs_and_only_the_current_one_shows) {
  tab_widget* t = make(0);
  EXPECT_EQ(t->get_current_tab_id(), -1);
  EXPECT_EQ(t->get_current_page(), nullptr);
  EXPECT_NE(t->get_header(), nullptr);
  t->add_item(new test_item("not a page", 5));  // only widgets are pages
  EXPECT_EQ(t->get_page_count(), 0);

  for (const char* name : {"A", "B", "C"}) t->new_page(name);
  t->get_page(1)->set_enabled(false);
  t->update_layout();
  EXPECT_EQ(t->get_current_tab_id(), 0);
  EXPECT_TRUE(t->get_page(0)->is_visible());
  EXPECT_FALSE(t->get_page(2)->is_visible());
  EXPECT_EQ(t->get_page(1)->get_owner_tab_widget(), t);
  // The disabled page has no tab; the tabs and the combo name the pages by
  // their index.
  EXPECT_EQ(tab_ids(*t), (std::vector<std::int32_t>{0, 2}));
  ASSERT_EQ(t->get_page_combo()->size(), 2);
  EXPECT_EQ(t->get_page_combo()->get_entry(1)->text, "C");
  EXPECT_EQ(t->get_page_combo()->get_entry(1)->value, 2);

  t->select_page(2);
  EXPECT_FALSE(t->get_page(0)->is_visible());
  EXPECT_TRUE(t->get_page(2)->is_visible());
  EXPECT_EQ(t->get_tab_list()->get_selected(), 1);
  EXPECT_EQ(t->get_page_combo()->selected_value(), 2);
  t->select_page(7);
  EXPECT_EQ(t->get_current_tab_id(), 2);
  t->select_next_tab(true);
  EXPECT_EQ(t->get_current_tab_id(), 0);
  t->select_page(2);
  t->select_next_tab(false);
  EXPECT_EQ(t->get_current_tab_id(), 2);
}

TEST_F(tab_widget_test, a_floated_page_closed_docks_back_and_raises_kind_18) {
  tab_widget* t = make(3);
  t->set_page_floating(2, true);
  widget* page = t->get_page(2);
  EXPECT_TRUE(t->is_page_detached(2));
  EXPECT_EQ(page->get_parent(), nullptr);
  EXPECT_TRUE(in_root(page));
  EXPECT_EQ(page->get_str_id(), "2");
  EXPECT_TRUE(page->has_title_bar());
  EXPECT_FALSE(page->is_fixed());
  EXPECT_TRUE(page->is_minimizable());
  EXPECT_TRUE(page->is_visible());
  EXPECT_EQ(t->get_page(2), page);  // still the third page
  t->set_page_floating(2, true);    // already floating: nothing
  EXPECT_EQ(std::count(root()->get_top_containers().begin(), root()->get_top_containers().end(), page), 1);
  take_events();

  // Its close button: the page hides and raises kind 18.
  page->hide();
  page->raise_container_event(event_kind::closed);
  const std::vector<event> events = take_events();
  EXPECT_FALSE(t->is_page_detached(2));
  EXPECT_EQ(page->get_parent(), t);
  EXPECT_FALSE(in_root(page));
  EXPECT_EQ(t->get_current_tab_id(), 2);
  EXPECT_TRUE(page->is_visible());
  EXPECT_FALSE(page->has_title_bar());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 10);
  EXPECT_EQ(events[0].id, 10);
  EXPECT_EQ(events[0].kind(), event_kind::closed);
  EXPECT_EQ(events[0].i_value, 2);
  EXPECT_EQ(events[0].caller_id, 102);
  EXPECT_EQ(events[0].caller_string_id, "2");

  t->set_page_floating(2, false);  // already docked: nothing
  EXPECT_EQ(page->get_parent(), t);
  t->set_page_floating(-1, true);
  t->set_page_floating(3, true);
  t->toggle_page_docking(101);
  EXPECT_TRUE(t->is_page_detached(1));
  t->toggle_page_docking(101);
  EXPECT_FALSE(t->is_page_detached(1));
  EXPECT_EQ(t->get_current_tab_id(), 1);
}

TEST_F(tab_widget_test, the_tab_side_button_floats_and_docks_its_page) {
  tab_widget* t = make(2);
  list_item* tab = t->get_tab_list()->list_item_at(1);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->has_side_button());
  tab->notify_side_button();
  const std::vector<event> events = take_events();
  EXPECT_TRUE(t->is_page_detached(1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, 10);
  EXPECT_EQ(events[0].kind(), event_kind::activated);
  EXPECT_EQ(events[0].i_value, 1);
  EXPECT_EQ(events[0].caller_id, 101);
}

TEST_F(tab_widget_test, the_tab_list_events_choose_rename_and_report_reordering) {
  tab_widget* t = make(3);
  list* tabs = t->get_tab_list();
  take_events();
  event chosen = tabs->make_selection_event(event_kind::selection_changed);
  chosen.caller_id = 2;
  tabs->raise_event(chosen);
  event renamed(14, invalid_id);
  renamed.set_kind(event_kind::text_validated);
  renamed.caller_id = 1;
  renamed.s_value = "Outputs";
  tabs->raise_event(renamed);
  event moved(13, invalid_id);
  moved.set_kind(event_kind::cell_action);
  moved.a_data = 3;
  moved.c_data = 1;
  moved.l_value = {0, 2};
  moved.l_value_ids = {7, 9};
  tabs->raise_event(moved);
  const std::vector<event> events = take_events();
  EXPECT_EQ(t->get_current_tab_id(), 2);
  EXPECT_EQ(t->get_page(1)->get_label(), "Outputs");
  EXPECT_EQ(tabs->list_item_at(1)->get_label(), "Outputs");
  EXPECT_EQ(t->get_page(0)->get_id(), 100);  // the application reorders, not the tab widget
  ASSERT_EQ(events.size(), 3u);
  for (const event& e : events) {
    EXPECT_EQ(e.type, 10);
    EXPECT_EQ(e.id, 10);
  }
  EXPECT_EQ(events[0].i_value, 2);
  EXPECT_EQ(events[0].caller_id, 102);
  EXPECT_EQ(events[0].caller_string_id, "2");
  EXPECT_EQ(events[1].i_value, 1);
  EXPECT_EQ(events[1].caller_id, 101);
  EXPECT_EQ(events[2].l_value, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(events[2].l_value_ids, (std::vector<std::int32_t>{7}));
  EXPECT_EQ(events[2].a_data, 3);
}

TEST_F(tab_widget_test, a_grid_of_tabs_hides_the_row_controls) {
  tab_widget* t = make(5);
  t->set_new_tab_button_visible(true);
  t->set_tab_grid(2);
  EXPECT_FALSE(t->get_page_combo()->is_visible());
  EXPECT_FALSE(t->get_new_tab_button()->is_visible());
  EXPECT_FALSE(t->get_scroll_button(false)->is_visible());
  const std::int32_t row = t->get_tab_list()->row_widget_at(0)->get_width();
  EXPECT_EQ(t->get_min_size().x, std::max(120, 2 * row + 20));
  EXPECT_EQ(t->get_tab_strip()->get_width(), std::max(120, 2 * row + 20));
  EXPECT_EQ(tab_ids(*t).size(), 5u);
}

TEST_F(tab_widget_test, removing_pages_moves_the_later_ones_down) {
  tab_widget* t = make(4);
  EXPECT_FALSE(t->is_page_detached(9));
  t->select_page(1);
  t->remove_page(1);
  EXPECT_EQ(t->get_current_tab_id(), -1);
  EXPECT_EQ(t->get_current_page(), nullptr);
  ASSERT_EQ(t->get_page_count(), 3);
  EXPECT_EQ(t->get_page(1)->get_id(), 102);

  // The current page after a removed earlier one keeps being named by its
  // index; a floating page after it carries its new index.
  t->select_page(2);
  t->set_page_floating(1, true);
  t->remove_page(0);
  EXPECT_EQ(t->get_current_tab_id(), 1);
  EXPECT_EQ(t->get_current_page()->get_id(), 103);
  EXPECT_EQ(t->get_page(0)->get_str_id(), "0");
  EXPECT_EQ(tab_ids(*t), (std::vector<std::int32_t>{0, 1}));
  t->remove_page(5);
  EXPECT_EQ(t->get_page_count(), 2);
}

TEST_F(tab_widget_test, clear_deletes_docked_and_floating_pages) {
  tab_widget* t = make(3);
  t->set_page_floating(1, true);
  widget* floating = t->get_page(1);
  ASSERT_TRUE(in_root(floating));
  t->clear();
  EXPECT_FALSE(in_root(floating));
  EXPECT_EQ(t->get_page_count(), 0);
  EXPECT_EQ(t->get_current_tab_id(), -1);
  EXPECT_NE(t->get_header(), nullptr);
  EXPECT_EQ(t->get_item_count(), 1);  // the bar stays
}

// Floating pages outlive their tab widget and are released once, by
// whoever holds them then (ASan reports a second release or a late call).
TEST_F(tab_widget_test, a_floating_page_outlives_its_tab_widget_and_is_released_once) {
  tab_widget* t = make(3);
  t->set_page_floating(0, true);
  t->set_page_floating(2, true);
  widget* first = t->get_page(0);
  widget* last = t->get_page(2);
  // A close queued before the tab widget goes, and one after.
  first->raise_container_event(event_kind::closed);
  root()->remove_container(panel_, true);
  last->raise_container_event(event_kind::closed);
  take_events();
  EXPECT_TRUE(in_root(first));
  EXPECT_TRUE(in_root(last));
  EXPECT_EQ(first->get_owner_tab_widget(), nullptr);
  EXPECT_EQ(first->get_parent(), nullptr);
  // The root deletes them once at its end (TearDown).
}

TEST_F(tab_widget_test, a_floating_page_deleted_by_the_root_is_not_released_again) {
  tab_widget* t = make(3);
  t->set_page_floating(1, true);
  root()->remove_container(t->get_page(1), true);
  EXPECT_FALSE(t->is_page_detached(1));
  t->set_page_floating(1, false);  // gone: nothing to dock
  t->remove_page(1);
  EXPECT_EQ(t->get_page_count(), 2);
  t->set_page_floating(1, true);
  root()->remove_container(t->get_page(1), true);
  // A docked page the application deleted itself is never shown again.
  delete t->get_page(0);
  t->select_page(0);
  t->select_next_tab(true);
  t->clear();
  EXPECT_EQ(t->get_page_count(), 0);
}

TEST_F(tab_widget_test, layout_puts_the_current_page_under_the_bar) {
  tab_widget* t = make(0);
  const std::int32_t bar = t->get_header()->get_height();
  EXPECT_EQ(t->get_content_size(), (ivec2{0, 2 + bar + 10}));
  make(0);
  tab_widget* u = make(2);
  EXPECT_EQ(u->get_page(0)->get_position(), (ivec2{0, 2 + bar}));
  EXPECT_EQ(u->get_content_size(), (ivec2{200, 2 + bar + 80}));
  EXPECT_GE(u->get_width(), 200);
  u->set_page_floating(0, true);
  u->select_page(0);
  EXPECT_EQ(u->get_content_size().x, 0);
}

TEST_F(tab_widget_test, the_row_of_tabs_scrolls_within_its_ends) {
  tab_widget* t = make(6);  // 6 tabs of 120 pixels
  t->set_page_combo_visible(false);
  t->set_fit_to_tabs(false);
  t->set_auto_size(false);
  t->set_size(400, 200);
  t->update_layout();
  ASSERT_TRUE(t->get_scroll_button(true)->is_visible());
  const std::int32_t strip = t->get_tab_strip()->get_width();
  EXPECT_EQ(strip, 400 - 2 * t->get_scroll_button(false)->get_width());
  for (int i = 0; i < 10; ++i) t->scroll_tabs(true);
  EXPECT_EQ(t->get_tab_scroll(), 720 - strip);
  EXPECT_EQ(t->get_tab_list()->get_position().x, -(720 - strip));
  for (int i = 0; i < 10; ++i) t->scroll_tabs(false);
  EXPECT_EQ(t->get_tab_scroll(), 0);
  // Wide enough for every tab: no scroll buttons.
  t->set_size(1000, 200);
  t->update_layout();
  EXPECT_FALSE(t->get_scroll_button(true)->is_visible());
}

TEST_F(tab_widget_test, replayed_events_select_rename_and_resize) {
  tab_widget* t = make(3);
  event choose(10, 10, std::int32_t{2});
  choose.set_kind(event_kind::selection_changed);
  t->apply_event(choose);
  EXPECT_EQ(t->get_current_tab_id(), 2);
  event rename(10, 10, std::int32_t{1});
  rename.set_kind(event_kind::text_validated);
  rename.s_value = "Outputs";
  t->apply_event(rename);
  EXPECT_EQ(t->get_page(1)->get_label(), "Outputs");
  EXPECT_EQ(t->get_label(), "Outputs");  // kind 7 addressed to it also renames it
  choose.i_value = 9;
  t->apply_event(choose);
  EXPECT_EQ(t->get_current_tab_id(), 2);
}

TEST_F(tab_widget_test, the_state_round_trips_with_floating_pages_and_the_current_page) {
  tab_widget* t = make(4);
  t->get_page(1)->add_item(new label("level", 7));
  t->set_page_floating(2, true);
  t->select_page(3);
  const std::string text = written(*t);
  const ivec2 source_position = t->get_position();
  const std::int32_t source_placement = t->get_placement();
  EXPECT_EQ(text.find("default button"), std::string::npos);  // the bar is not saved

  ulra::test::report_capture reports;
  make(0);
  auto* copy = new tab_widget("", invalid_id, true, false, false);
  panel_->add_item(copy);
  std::istringstream in(text);
  copy->read_xml(in);
  EXPECT_TRUE(reports.asserts().empty()) << reports.asserts()[0].summary();
  ASSERT_EQ(copy->get_page_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->get_page(i)->get_id(), 100 + i);
  EXPECT_TRUE(copy->is_page_detached(2));
  EXPECT_EQ(copy->get_page(2)->get_str_id(), "2");
  EXPECT_EQ(copy->get_current_tab_id(), 3);
  EXPECT_NE(copy->get_page(1)->find_item(7), nullptr);
  EXPECT_EQ(tab_ids(*copy), (std::vector<std::int32_t>{0, 1, 2, 3}));
  // Read again, it writes the same (its own place in its panel aside).
  copy->set_position(source_position);
  copy->set_placement(source_placement);
  EXPECT_TRUE(written(*copy) == text);
}

TEST_F(tab_widget_test, a_panel_reads_its_tab_widget_with_its_pages) {
  auto* holder = new widget("holder", 50, true, false, false);
  root()->add_container(holder);
  auto* t = new tab_widget("Tabs", 11, true, false, false);
  holder->add_item(t);
  t->new_page("One");
  t->new_page("Two");
  t->select_page(1);
  std::istringstream in(written(*holder));
  widget copy("", invalid_id, true, false, false);
  copy.read_xml(in);
  auto* read = dynamic_cast<tab_widget*>(copy.find_item(11, 10));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->get_page_count(), 2);
  EXPECT_EQ(read->get_page(1)->get_label(), "Two");
  EXPECT_EQ(read->get_current_tab_id(), 1);
}

TEST_F(tab_widget_test, hostile_elements_are_reported_and_read_on) {
  struct hostile {
    const char* name;
    std::string text;
    int pages;
    int current;
    bool reported;
  };
  tab_widget* source = make(3);
  std::string whole = written(*source);
  const std::string cut = whole.substr(0, whole.size() / 2);
  auto replace = [&](std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::size_t from = whole.find("<container_widget>");
  const std::string pages_part =
      whole.substr(from, whole.rfind("</container_widget>") + std::string("</container_widget>").size() - from);
  const hostile cases[] = {
      {"container twice", "<tab_widget>\n" + pages_part + " " + pages_part + " </tab_widget>", 3, 0, false},
      {"current index past the pages", replace(whole, "<current_tab_id> 0", "<current_tab_id> 5"), 3, 0, false},
      {"current index not a number", replace(whole, "<current_tab_id> 0", "<current_tab_id> nan"), 3, 0, true},
      {"huge floating index", "<tab_widget> <floating_page> <index> 2147483647 </index> <widget>\n"
                              "<container_widget> <container>\n</container> </container_widget> </widget>\n"
                              " </floating_page> <current_tab_id> 0 </current_tab_id> </tab_widget>",
       1, 0, true},
      {"cut short", cut, -2, -2, true},
      {"foreign element", "<tab_widget> <slider> 1 </slider> </tab_widget>", 0, -1, false},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.name);
    ulra::test::report_capture reports;
    tab_widget* t = make(1);
    std::istringstream in(c.text);
    t->read_xml(in);
    if (c.pages >= -1) {
      EXPECT_EQ(t->get_page_count(), c.pages);
    }
    if (c.current >= -1) {
      EXPECT_EQ(t->get_current_tab_id(), c.current);
    }
    EXPECT_EQ(!reports.asserts().empty(), c.reported);
    std::ostringstream out;
    t->write_xml(out);  // whatever was read writes again
  }
  // Another element is not read at all.
  tab_widget* t = make(2);
  std::istringstream other("<widget> </widget>");
  t->read_xml(other);
  EXPECT_EQ(t->get_page_count(), 2);
  EXPECT_EQ(other.tellg(), 0);
}

// Tab widgets as an operator leaves them read back without a report and
// write what they read. With ULRA_WRITE_TAB_WIDGET_SEEDS naming a folder,
// their writings are stored there as the seeds of the tab widget's fuzz
// target.
TEST_F(tab_widget_test, saved_tab_widgets_read_back_and_seed_the_fuzz_target) {
  std::vector<std::string> samples;
  samples.push_back(written(*make(0)));
  tab_widget* floating = make(3);
  floating->set_page_floating(1, true);
  floating->select_page(2);
  samples.push_back(written(*floating));
  tab_widget* nested = make(2);
  auto* inner = new tab_widget("Inner", 20, true, false, false);
  nested->get_page(0)->add_item(inner);
  inner->new_page("Levels")->add_item(new label("gain", 21));
  nested->get_page(1)->add_item(new list_item("Cue", 3));
  samples.push_back(written(*nested));

  const char* seed_folder = std::getenv("ULRA_WRITE_TAB_WIDGET_SEEDS");
  int n = 0;
  for (const std::string& text : samples) {
    ulra::test::report_capture reports;
    make(0);
    auto* copy = new tab_widget("", invalid_id, true, false, false);
    panel_->add_item(copy);
    std::istringstream in(text);
    copy->read_xml(in);
    EXPECT_TRUE(reports.asserts().empty()) << reports.asserts()[0].summary();
    std::istringstream again(written(*copy));
    auto* second = new tab_widget("", invalid_id, true, false, false);
    panel_->add_item(second);
    second->read_xml(again);
    EXPECT_EQ(second->get_page_count(), copy->get_page_count());
    EXPECT_EQ(second->get_current_tab_id(), copy->get_current_tab_id());
    if (seed_folder) std::ofstream(std::string(seed_folder) + "/tab_widget_" + std::to_string(n) + ".txt") << text;
    ++n;
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
