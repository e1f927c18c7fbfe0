#include "ulra/gl/ui/tolvi/combo.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/socket/network_adapter.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

class combo_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_event_callback([this](const event& e) { received.push_back(e); });
  }
  // "Texture" 10, "context" 20, "Blend" 30, "Blend" 40.
  static void fill(combo& c) {
    c.add_entry("Texture", 10);
    c.add_entry("context", 20);
    c.add_entry("Blend", 30);
    c.add_entry("Blend", 40);
  }
  static std::string text_of(const combo& c) {
    std::ostringstream os;
    c.write_xml(os);
    return os.str();
  }
  std::vector<event> received;
};

TEST_F(combo_test, construction_and_the_first_entry) {
  combo c("Pick a blend", 5);
  EXPECT_EQ(c.get_type(), 12);
  EXPECT_EQ(c.get_tooltip(), "Pick a blend");
  EXPECT_EQ(c.get_label(), "");
  EXPECT_EQ(c.selected_index(), -1);
  EXPECT_EQ(c.selected_value(), -1);
  EXPECT_EQ(c.selected_text(), "");
  EXPECT_EQ(c.get_drop_down_height(), 320);
  c.add_entry("Add", 1);
  EXPECT_EQ(c.selected_index(), 0);
  EXPECT_EQ(c.get_label(), "Add");
  c.add_entry("Multiply", 2);
  EXPECT_EQ(c.selected_index(), 0);
  EXPECT_EQ(c.size(), 2);
  EXPECT_EQ(c.get_entry(1)->text, "Multiply");
  EXPECT_EQ(c.get_entry(2), nullptr);
  EXPECT_EQ(c.get_entry(-1), nullptr);
}

TEST_F(combo_test, choosing_by_value_text_and_both) {
  combo c("", 5);
  fill(c);
  struct choice_case {
    const char* name;
    bool (*choose)(combo&);
    bool found;
    std::int32_t index;
  };
  const choice_case table[] = {
      {"value", [](combo& x) { return x.select_value(20); }, true, 1},
      {"missing value", [](combo& x) { return x.select_value(99); }, false, -1},
      {"text, first of two", [](combo& x) { return x.select_text("Blend"); }, true, 2},
      {"text is case-sensitive", [](combo& x) { return x.select_text("blend"); }, false, -1},
      {"both", [](combo& x) { return x.select_value_and_text(40, "Blend"); }, true, 3},
      {"both, no pair", [](combo& x) { return x.select_value_and_text(10, "Blend"); }, false, -1},
  };
  for (const choice_case& t : table) {
    c.set_selected_index(0);
    EXPECT_EQ(t.choose(c), t.found) << t.name;
    EXPECT_EQ(c.selected_index(), t.index) << t.name;
    EXPECT_EQ(c.get_label(), t.index >= 0 ? c.get_entry(t.index)->text : "") << t.name;
  }
  EXPECT_EQ(c.entry_with_value(30), c.get_entry(2));
  EXPECT_EQ(c.entry_with_value(31), nullptr);
  received.clear();
  root()->process_events();
  EXPECT_TRUE(received.empty());
}

TEST_F(combo_test, removing_keeps_the_same_entry_chosen) {
  combo c("", 5);
  fill(c);
  c.set_selected_index(2);
  c.remove_entry(0);
  EXPECT_EQ(c.selected_index(), 1);
  EXPECT_EQ(c.get_label(), "Blend");
  c.remove_entry(7);
  EXPECT_EQ(c.size(), 3);
  c.remove_entry(1);
  EXPECT_EQ(c.selected_index(), -1);
  EXPECT_EQ(c.get_label(), "");

  combo kept("", 6);
  kept.set_options(combo::keep_text);
  fill(kept);
  kept.remove_entry(0);
  EXPECT_EQ(kept.selected_index(), -1);
  EXPECT_EQ(kept.get_label(), "Texture");
  kept.clear();
  EXPECT_EQ(kept.size(), 0);
  EXPECT_EQ(kept.get_label(), "Texture");
}

TEST_F(combo_test, keys_and_wheel_move_the_choice_and_report_only_changes) {
  combo c("", 5);
  fill(c);
  EXPECT_TRUE(c.on_key(38, 1));  // up on the first entry: no change, no event
  EXPECT_TRUE(c.on_key(40, 1));
  EXPECT_FALSE(c.on_key(40, 2));  // repeats are not the combo's
  EXPECT_FALSE(c.on_key(37, 1));
  mouse_event wheel;
  wheel.pointer_button = 1;
  wheel.pointer_state = static_cast<std::int32_t>(pointer_code::wheel_backward);
  EXPECT_FALSE(c.on_mouse(wheel));  // without the wheel flag
  c.set_wheel_edit(true);
  EXPECT_TRUE(c.on_mouse(wheel));
  c.on_mouse(wheel);
  c.on_mouse(wheel);  // clamped at the last entry
  root()->process_events();
  ASSERT_EQ(received.size(), 3u);
  const std::int32_t values[] = {20, 30, 40};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(received[i].type, 12);
    EXPECT_EQ(received[i].event_type, 13);
    EXPECT_EQ(received[i].id, 5);
    EXPECT_EQ(received[i].i_value, values[i]);
    EXPECT_EQ(received[i].a_data, static_cast<double>(i + 1));
    EXPECT_FALSE(received[i].is_undoable());
  }
  EXPECT_EQ(received[2].s_value, "Blend");
}

TEST_F(combo_test, an_undoable_combo_records_one_action_per_change) {
  undo_manager* undo = undo_manager::instance();
  undo->clear();
  combo c("", 5);
  c.set_undoable(true);
  fill(c);
  c.on_key(40, 1);
  root()->process_events();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_TRUE(received[0].is_undoable());
  EXPECT_EQ(received[0].undo_event->a_data, 0.0);
  EXPECT_EQ(received[0].undo_event->i_value, 10);
  EXPECT_EQ(received[0].redo_event->a_data, 1.0);
  undo->clear();
}

TEST_F(combo_test, replayed_selections_choose_without_an_event_and_ignore_bad_indexes) {
  combo c("", 5);
  fill(c);
  struct replay_case {
    std::int32_t id;
    std::int32_t kind;
    double index;
    std::int32_t chosen;
  };
  const replay_case table[] = {
      {5, 13, 2, 2},
      {6, 13, 1, 2},  // another item's
      {5, 12, 1, 2},  // another kind
      {5, 13, -1, -1},
      {5, 13, 3, 3},
      {5, 13, 4, -1},
      {5, 13, 1e300, -1},
      {5, 13, std::numeric_limits<double>::quiet_NaN(), -1},
  };
  for (const replay_case& t : table) {
    event e(12, t.id);
    e.event_type = t.kind;
    e.a_data = t.index;
    c.apply_event(e);
    EXPECT_EQ(c.selected_index(), t.chosen) << t.index;
  }
  root()->process_events();
  EXPECT_TRUE(received.empty());
}

TEST_F(combo_test, confirmation_keeps_the_choice_on_ok_and_brings_back_the_previous_on_cancel) {
  struct answer_case {
    std::int32_t key;
    std::int32_t chosen;
    double reported;
  };
  for (const answer_case a : {answer_case{13, 1, 1.0}, answer_case{27, 0, 0.0}}) {
    auto* panel = new test_container("panel", 1);
    auto* c = new combo("", 5);
    panel->add_item(c);
    root()->add_container(panel);
    c->set_confirmation(true);
    fill(*c);
    received.clear();
    c->on_key(40, 1);
    root()->process_events();
    EXPECT_TRUE(received.empty());
    message_box* box = root()->get_front_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_title(), "Confirmation Box");
    EXPECT_EQ(c->selected_index(), 1);  // shown already
    root()->on_key(a.key, 1);
    EXPECT_EQ(c->selected_index(), a.chosen);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].event_type, 13);
    EXPECT_EQ(received[0].a_data, a.reported);
    EXPECT_EQ(received[0].event_name, "context");
    root()->remove_answered_message_boxes();
    root()->remove_container(panel, true);
  }
}

TEST_F(combo_test, an_answer_after_the_combo_is_gone_is_harmless) {
  auto* panel = new test_container("panel", 1);
  auto* c = new combo("", 5);
  panel->add_item(c);
  root()->add_container(panel);
  c->set_confirmation(true);
  fill(*c);
  c->on_key(40, 1);
  root()->remove_container(panel, true);
  root()->on_key(13, 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].a_data, 1.0);
}

TEST_F(combo_test, state_round_trips_through_the_tag_format) {
  combo c("tip", 5);
  fill(c);
  c.add_entry("", -7);
  c.add_entry("two words", 0);
  c.set_selected_index(3);
  mouse_event press;
  press.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  c.on_mouse(press);
  const std::string text = text_of(c);
  EXPECT_EQ(text.substr(0, 21), "<combo>\n<combo_item> ");
  EXPECT_NE(text.find("<ci> <name>\nTexture\n</name>\n<id> 10 </id> </ci> "), std::string::npos);
  EXPECT_NE(text.find("<selected> 3 </selected> <highlighted> 3 </highlighted> </combo>\n"), std::string::npos);

  combo back("", 1);
  back.add_entry("old", 1);
  std::istringstream is(text + "<after>");
  ulra::test::report_capture capture;
  back.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(back.get_entries(), c.get_entries());
  EXPECT_EQ(back.selected_index(), 3);
  EXPECT_EQ(back.highlighted_index(), 3);
  EXPECT_EQ(back.get_id(), 5);
  EXPECT_EQ(back.get_tooltip(), "tip");
  EXPECT_EQ(back.get_label(), "Blend");
  EXPECT_EQ(text_of(back), text);
  std::string next;
  is >> next;
  EXPECT_EQ(next, "<after>");
}

TEST_F(combo_test, a_saved_panel_brings_its_combo_back) {
  widget saved("panel", 3, true, false, false);
  auto* c = new combo("tip", 5);
  fill(*c);
  c->set_selected_index(2);
  saved.add_item(c);
  std::ostringstream os;
  saved.write_xml(os);
  widget back("", 4, true, false, false);
  std::istringstream is(os.str());
  ulra::test::report_capture capture;
  back.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(back.get_item_count(), 1);
  auto* read = dynamic_cast<combo*>(back.get_item(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->get_entries(), c->get_entries());
  EXPECT_EQ(read->selected_index(), 2);
  EXPECT_EQ(read->get_id(), 5);
}

TEST_F(combo_test, another_element_is_left_for_the_next_reader) {
  combo c("", 5);
  fill(c);
  const std::string before = text_of(c);
  std::istringstream is("<slider> <item> </item> </slider>");
  c.read_xml(is);
  EXPECT_EQ(text_of(c), before);
  std::string next;
  is >> next;
  EXPECT_EQ(next, "<slider>");
}

TEST_F(combo_test, hostile_state_is_read_tolerantly) {
  struct hostile_case {
    const char* name;
    std::string text;
    std::int32_t entries;
    std::int32_t selected;  // selected_index() afterwards
    bool reported;
  };
  const hostile_case table[] = {
      {"unknown tags skipped", "<combo> <zz> 1 </zz> <ci> <name>\nA\n</name>\n<id> 2 </id> </ci> </combo>", 1, -1,
       false},
      {"entry without id", "<combo> <ci> <name>\nA\n</name>\n</ci> <selected> 0 </selected> </combo>", 1, 0, false},
      {"huge selection", "<combo> <ci> <name>\nA\n</name>\n</ci> <selected> 2000000000 </selected> </combo>", 1, -1,
       false},
      {"missing closing tags", "<combo> <ci> <name>\nA\n</name>\n<id> 2 </id> <selected> 0 </combo>", 1, -1, true},
      {"bad number", "<combo> <ci> <name>\nA\n</name>\n<id> nan </id> </ci> </combo>", 0, -1, true},
      {"truncated", "<combo> <ci> <name>\nA", 0, -1, true},
      {"another widget inside", "<combo> <slider> <value> 3 </value> </slider> </combo>", 0, -1, false},
  };
  for (const hostile_case& t : table) {
    combo c("", 5);
    std::istringstream is(t.text);
    ulra::test::report_capture capture;
    c.read_xml(is);
    EXPECT_EQ(c.size(), t.entries) << t.name;
    EXPECT_EQ(c.selected_index(), t.selected) << t.name;
    EXPECT_EQ(!capture.asserts().empty(), t.reported) << t.name;
  }
}

TEST_F(combo_test, entries_past_the_limit_are_reported_once_and_skipped) {
  std::string text = "<combo> ";
  for (std::size_t i = 0; i < combo::max_entries + 3; ++i) text += "<ci> <id> 1 </id> </ci> ";
  text += "</combo>";
  combo c("", 5);
  std::istringstream is(text);
  ulra::test::report_capture capture;
  c.read_xml(is);
  EXPECT_EQ(c.size(), static_cast<std::int32_t>(combo::max_entries));
  EXPECT_EQ(capture.asserts().size(), 1u);
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

// A combo of four entries in a 400 x 300 window, inside a panel.
class combo_drop_down_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(400, 300);
    root()->set_event_callback([this](const event& e) { received.push_back(e); });
    panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    c = new combo("", 5);
    for (const char* text : {"Texture", "context", "Blend", "Add"}) c->add_entry(text, c->size() * 10);
    c->set_auto_size(false);
    c->set_placement(0);
    panel->add_item(c);
    c->set_size(150, 20);
    root()->push_container(panel);
    panel->set_position(0, 0);
    c->set_position(20, 20);
  }
  void press_combo() {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(pointer_code::press);
    c->on_mouse(e);
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < c->drop_down()->get_row_count(); ++i) texts.push_back(c->drop_down()->item_at(i)->get_label());
    return texts;
  }
  test_container* panel = nullptr;
  combo* c = nullptr;
  std::vector<event> received;
};

TEST_F(combo_drop_down_test, a_press_opens_a_list_of_every_entry_and_a_second_press_closes_it) {
  press_combo();
  ASSERT_NE(c->drop_down(), nullptr);
  ASSERT_NE(c->search_field(), nullptr);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Texture", "context", "Blend", "Add"}));
  EXPECT_EQ(c->drop_down()->get_selected(), 0);
  EXPECT_EQ(root()->get_focus(), c->drop_down());
  EXPECT_EQ(c->search_field()->get_placeholder(), "Texture");
  EXPECT_FALSE(c->opens_upward());
  press_combo();
  EXPECT_EQ(c->drop_down(), nullptr);
  root()->process_events();
  EXPECT_TRUE(received.empty());
}

TEST_F(combo_drop_down_test, the_search_filters_without_case) {
  struct filter_case {
    const char* text;
    std::uint8_t options;
    std::vector<std::string> rows;
  };
  const filter_case table[] = {
      {"TEX", 0, {"Texture", "context"}},
      {"", 0, {"Texture", "context", "Blend", "Add"}},
      {"d", 0, {"Blend", "Add"}},
      {"zz", 0, {}},
      {"", combo::free_text, {}},
      {"ad", combo::free_text, {"Add"}},
  };
  for (const filter_case& t : table) {
    c->set_options(t.options);
    press_combo();
    ASSERT_NE(c->drop_down(), nullptr);
    c->filter_entries(t.text);
    EXPECT_EQ(rows(), t.rows) << t.text;
    c->close_drop_down();
  }
  c->filter_entries("x");  // closed: nothing
}

TEST_F(combo_drop_down_test, a_filtered_row_chooses_its_entry) {
  press_combo();
  c->filter_entries("tex");
  c->drop_down()->set_selected(1);
  c->drop_down()->on_key(13, 1);
  root()->process_events();
  EXPECT_EQ(c->drop_down(), nullptr);
  EXPECT_EQ(c->selected_index(), 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].s_value, "context");
  EXPECT_EQ(root()->get_focus(), c);
  EXPECT_EQ(c->get_search_text(), "");
}

TEST_F(combo_drop_down_test, escape_brings_back_the_entry_chosen_at_opening) {
  press_combo();
  c->drop_down()->on_key(40, 1);
  c->drop_down()->on_key(40, 3);  // the release applies the row at once
  root()->process_events();
  EXPECT_EQ(c->selected_index(), 1);
  c->drop_down()->on_key(27, 1);
  root()->process_events();
  EXPECT_EQ(c->drop_down(), nullptr);
  EXPECT_EQ(c->selected_index(), 0);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].a_data, 0.0);
}

TEST_F(combo_drop_down_test, up_past_the_first_row_then_enter_changes_nothing) {
  press_combo();
  c->drop_down()->on_key(38, 1);
  EXPECT_EQ(c->drop_down()->get_selected(), -1);
  c->drop_down()->on_key(38, 3);
  c->drop_down()->on_key(13, 1);
  root()->process_events();
  EXPECT_EQ(c->drop_down(), nullptr);
  EXPECT_EQ(c->selected_index(), 0);
  EXPECT_TRUE(received.empty());
}

TEST_F(combo_drop_down_test, a_row_that_names_no_entry_is_ignored) {
  press_combo();
  event e = c->drop_down()->make_selection_event(event_kind::selection_changed);
  e.i_value = 3;
  c->remove_entry(3);
  c->remove_entry(2);
  c->drop_down()->raise_event(e);
  root()->process_events();
  EXPECT_EQ(c->drop_down(), nullptr);
  EXPECT_EQ(c->selected_index(), 0);
  EXPECT_EQ(c->get_label(), "Texture");
  EXPECT_TRUE(received.empty());
}

TEST_F(combo_drop_down_test, near_the_bottom_the_list_opens_upward_with_the_field_below_it) {
  c->set_position(20, 280);
  press_combo();
  ASSERT_NE(c->drop_down(), nullptr);
  EXPECT_TRUE(c->opens_upward());
  const std::int32_t list_h = c->drop_down()->get_height();
  EXPECT_GT(list_h, 0);
  EXPECT_EQ(c->drop_down()->get_position(), (ivec2{0, 0}));
  EXPECT_EQ(c->search_field()->get_position(), (ivec2{0, list_h}));
  EXPECT_EQ(root()->get_pop_up()->get_position().y, c->get_absolute_position().y - list_h);
}

TEST_F(combo_drop_down_test, free_text_opens_empty_and_takes_the_typed_text) {
  c->set_options(combo::free_text | combo::keep_text | combo::keep_search);
  press_combo();
  ASSERT_NE(c->drop_down(), nullptr);
  EXPECT_EQ(c->drop_down()->get_row_count(), 0);
  ASSERT_EQ(root()->get_focus(), c->search_field());
  EXPECT_TRUE(c->search_field()->is_editing());
  // As the window delivers typing: the key, its character, the release.
  for (char ch : std::string("clip")) {
    const std::int32_t key = ch - 'a' + 'A';
    root()->on_key(key, 1);
    root()->on_char(static_cast<std::uint32_t>(ch));
    root()->on_key(key, 3);
  }
  EXPECT_EQ(c->get_search_text(), "clip");
  root()->on_key(13, 1);
  root()->on_key(13, 3);
  EXPECT_EQ(c->drop_down(), nullptr);
  EXPECT_EQ(c->get_label(), "clip");
  EXPECT_EQ(c->get_search_text(), "clip");  // kept
  EXPECT_EQ(root()->get_focus(), panel);
}

TEST_F(combo_drop_down_test, events_queued_for_a_deleted_combo_find_it_gone) {
  press_combo();
  c->drop_down()->on_key(13, 1);
  c->drop_down()->on_key(27, 1);
  root()->remove_container(panel, true);
  root()->process_events();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

std::vector<socket::interface_address> g_adapters;
bool fake_adapters(std::vector<socket::interface_address>& out) {
  out = g_adapters;
  return true;
}
socket::interface_address adapter(const char* name, const char* ip, const char* mask) {
  socket::interface_address a;
  a.name = a.description = name;
  a.ip = ip;
  a.mask = mask;
  return a;
}

class adapter_combo_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    previous_ = socket::network_adapter_manager::set_adapter_source(&fake_adapters);
  }
  void TearDown() override {
    socket::network_adapter_manager::set_adapter_source(previous_);
    socket::network_adapter_manager::instance()->refresh_adapters();
    tolvi_test::TearDown();
  }
  socket::network_adapter_manager::adapter_source previous_ = nullptr;
};

TEST_F(adapter_combo_test, the_adapters_fill_the_combo_and_the_choice_survives_by_text) {
  EXPECT_EQ(refresh_adapter_combo(9, true), nullptr);
  auto* panel = new test_container("panel", 1);
  auto* c = new combo("", 9);
  panel->add_item(c);
  root()->push_container(panel);

  // Each list holds a loopback address, so the manager appends none.
  g_adapters = {adapter("eth0", "192.168.1.20", "255.255.255.0"), adapter("eth1", "10.1.2.3", "255.0.0.0"),
                adapter("lo", "127.0.0.1", "255.0.0.0")};
  socket::network_adapter_manager::instance()->refresh_adapters();
  ASSERT_EQ(refresh_adapter_combo(9, false), c);
  ASSERT_EQ(c->size(), 3);
  EXPECT_EQ(c->get_entry(0)->text, "192.168.1.20 - eth0");
  EXPECT_EQ(static_cast<std::uint32_t>(c->get_entry(0)->value), 0xC0A80100u);
  EXPECT_EQ(c->get_entry(1)->text, "10.1.2.3 - eth1");
  c->set_selected_index(1);

  // The same count without force changes nothing.
  c->add_entry("mine", 1);
  c->remove_entry(3);
  refresh_adapter_combo(9, false);
  EXPECT_EQ(c->selected_text(), "10.1.2.3 - eth1");

  g_adapters = {adapter("eth1", "10.1.2.3", "255.0.0.0"), adapter("lo", "127.0.0.1", "255.0.0.0")};
  socket::network_adapter_manager::instance()->refresh_adapters();
  refresh_adapter_combo(9, false);
  ASSERT_EQ(c->size(), 2);
  EXPECT_EQ(c->selected_text(), "10.1.2.3 - eth1");

  g_adapters = {adapter("eth2", "172.16.0.1", "255.255.0.0"), adapter("lo", "127.0.0.1", "255.0.0.0")};
  socket::network_adapter_manager::instance()->refresh_adapters();
  refresh_adapter_combo(9, true);
  EXPECT_EQ(c->selected_index(), -1);
}

}  // namespace
}  // namespace ulra::tolvi::test
