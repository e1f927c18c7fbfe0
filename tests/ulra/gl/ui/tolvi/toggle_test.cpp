#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

// The label inside an open rename pop-up.
label* editor_of(const toggle& t) {
  if (!t.get_label_editor()) return nullptr;
  std::vector<item*> found = t.get_label_editor()->collect_items(21);
  return found.empty() ? nullptr : static_cast<label*>(found.front());
}

class toggle_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    undo_manager::instance()->clear();
    root()->set_event_callback([this](const event& e) { dispatched_.push_back(e); });
  }
  void TearDown() override {
    undo_manager::instance()->clear();
    tolvi_test::TearDown();
  }
  // Renames through the editor as an operator would: open it, type over the
  // selected text, press Enter (ends the edit).
  void rename_to(toggle& t, const std::string& text) {
    t.start_label_edit();
    label* editor = editor_of(t);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->insert_text(text));
    editor->set_editing(false);
    root()->process_events();
  }
  // The events delivered to the application so far (after delivering what
  // is queued).
  std::vector<event> take_events() {
    root()->process_events();
    return std::exchange(dispatched_, {});
  }
  std::vector<event> dispatched_;
};

// One pointer step: code and item-local position (left button unless said).
struct step {
  pointer_code code;
  ivec2 at;
  std::int32_t button = 0;
};

mouse_event pointer(const step& s) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(s.code);
  e.pointer_button = s.button;
  e.local_position = s.at;
  return e;
}

std::string text_of(const item& it) {
  std::ostringstream os;
  it.write_xml(os);
  return os.str();
}

// A 100 x 20 toggle with a 10 x 10 side button: the button's hit rectangle is
// 86 < x < 96, 5 < y < 15.
std::unique_ptr<toggle> make_toggle(bool side_button) {
  auto t = std::make_unique<toggle>("Mute", 31, false);
  t->set_size(100, 20);
  if (side_button) {
    t->set_side_button(true, 999);
    t->set_side_button_size({10, 10});
  }
  return t;
}

TEST_F(toggle_test, pointer_gestures_flip_and_raise_as_the_table_says) {
  struct gesture {
    const char* name;
    bool side_button;
    bool on_press;
    std::vector<step> steps;
    bool state_after;
    std::vector<std::int32_t> kinds;  // event kinds raised, in order
  };
  const ivec2 inside{20, 10}, outside{150, 10}, side{90, 10};
  const gesture cases[] = {
      {"click", false, false, {{pointer_code::press, inside}, {pointer_code::release, inside}}, true, {12}},
      {"dragged out before the release",
       false,
       false,
       {{pointer_code::press, inside}, {pointer_code::drag, outside}, {pointer_code::release, outside}},
       false,
       {}},
      {"dragged out and back",
       false,
       false,
       {{pointer_code::press, inside}, {pointer_code::drag, outside}, {pointer_code::drag, inside},
        {pointer_code::release, inside}},
       true,
       {12}},
      {"acting on the press", false, true, {{pointer_code::press, inside}, {pointer_code::release, inside}}, true,
       {12}},
      {"side button click", true, false, {{pointer_code::press, side}, {pointer_code::release, side}}, false, {0}},
      {"side button left before the release",
       true,
       false,
       {{pointer_code::press, side}, {pointer_code::drag, inside}, {pointer_code::release, inside}},
       false,
       {}},
      {"beside the side button", true, false, {{pointer_code::press, inside}, {pointer_code::release, inside}}, true,
       {12}},
      {"right button", false, false, {{pointer_code::press, inside, 2}, {pointer_code::release, inside, 2}}, false, {}},
      {"double click on a plain toggle", false, false, {{pointer_code::double_click, inside}}, false, {}},
  };
  for (const gesture& g : cases) {
    SCOPED_TRACE(g.name);
    auto t = make_toggle(g.side_button);
    t->set_action_on_mouse_down(g.on_press);
    for (const step& s : g.steps) {
      mouse_event e = pointer(s);
      EXPECT_EQ(t->on_mouse(e), s.button == 0);
    }
    EXPECT_EQ(t->get_state(), g.state_after);
    std::vector<std::int32_t> kinds;
    for (const event& e : take_events()) {
      kinds.push_back(e.event_type);
      EXPECT_EQ(e.type, 3);
      EXPECT_EQ(e.id, 31);
      EXPECT_EQ(e.b_value, g.state_after);  // the side button carries the unchanged state
      EXPECT_FALSE(e.is_undoable());
    }
    EXPECT_EQ(kinds, g.kinds);
  }
}

TEST_F(toggle_test, f2_opens_the_editor_only_on_an_editable_toggle_without_modifiers) {
  auto t = make_toggle(false);
  EXPECT_FALSE(t->on_key(0x71, 1));
  EXPECT_FALSE(t->is_editing());
  t->set_editable(true);
  modifiers.ctrl = true;
  EXPECT_FALSE(t->on_key(0x71, 1));
  EXPECT_FALSE(t->is_editing());
  modifiers.ctrl = false;
  EXPECT_FALSE(t->on_key(0x71, 3));  // a release opens nothing
  EXPECT_FALSE(t->is_editing());
  EXPECT_TRUE(take_events().empty());
}

TEST_F(toggle_test, undo_flags_attach_before_and_after_states_and_the_root_records_one_action) {
  auto t = make_toggle(false);
  t->set_undo(toggle_undo::state, true);
  mouse_event press = pointer({pointer_code::press, {5, 5}});
  mouse_event release = pointer({pointer_code::release, {5, 5}});
  t->on_mouse(press);
  t->on_mouse(release);
  std::vector<event> events = root()->queued_events();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(events[0].is_undoable());
  EXPECT_FALSE(events[0].undo_event->b_value);
  EXPECT_TRUE(events[0].redo_event->b_value);
  EXPECT_EQ(events[0].undo_event->id, 31);
  EXPECT_EQ(take_events().size(), 1u);
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);

  // The text bit is separate: a rename without it carries no states.
  t->set_editable(true);
  rename_to(*t, "Silence");
  events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FALSE(events[0].is_undoable());

  t->set_undo(toggle_undo::text, true);
  rename_to(*t, "Quiet");
  events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, 7);
  EXPECT_EQ(events[0].s_value, "Quiet");
  EXPECT_EQ(events[0].s_data, "Silence");
  ASSERT_TRUE(events[0].is_undoable());
  EXPECT_EQ(events[0].undo_event->s_value, "Silence");
  EXPECT_EQ(events[0].redo_event->s_value, "Quiet");
  EXPECT_EQ(events[0].redo_event->s_data, "Silence");
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 2u);
}

TEST_F(toggle_test, f2_and_a_double_click_open_the_editor_over_the_toggle) {
  auto* panel = new test_container("panel", 1);
  panel->set_auto_size(false);
  panel->set_size(400, 300);
  auto* t = new toggle("Mute", 31, false);
  t->set_placement(0);
  panel->add_item(t);
  root()->push_container(panel);
  panel->set_placement(0);
  panel->set_position(10, 20);
  t->set_position(30, 40);
  t->set_size(100, 20);
  t->set_editable(true);

  EXPECT_FALSE(t->on_key(0x71, 1));  // opens, and still leaves the key to others
  ASSERT_TRUE(t->is_editing());
  pop_up_widget* pop_up = t->get_label_editor();
  ASSERT_NE(pop_up, nullptr);
  EXPECT_EQ(root()->get_pop_up(), pop_up);
  ASSERT_NE(root()->get_focus(), nullptr);
  EXPECT_EQ(root()->get_focus()->get_type(), 21);
  const ivec2 at = t->get_absolute_position();
  EXPECT_GE(pop_up->get_position().x, at.x);
  EXPECT_EQ(pop_up->get_position().y, at.y + 10 - editor_of(*t)->get_height() / 2);
  EXPECT_TRUE(take_events().empty());

  // A second start changes nothing while the editor is open.
  t->start_label_edit();
  EXPECT_EQ(t->get_label_editor(), pop_up);

  // Dismissed by a click elsewhere: no rename, the editor is gone.
  root()->set_pop_up(nullptr);
  root()->process_events();
  EXPECT_FALSE(t->is_editing());
  EXPECT_EQ(t->get_label_editor(), nullptr);
  EXPECT_EQ(t->get_label(), "Mute");
  EXPECT_TRUE(take_events().empty());

  // A double click opens it again; an unchanged text still reports kind 7.
  mouse_event twice = pointer({pointer_code::double_click, {20, 10}});
  EXPECT_TRUE(t->on_mouse(twice));
  ASSERT_TRUE(t->is_editing());
  editor_of(*t)->set_editing(false);
  root()->process_events();
  std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_value, "Mute");
  EXPECT_EQ(events[0].s_data, "Mute");
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

TEST_F(toggle_test, deleting_a_toggle_while_renaming_leaves_no_pop_up_and_no_stale_event) {
  auto t = make_toggle(false);
  t->set_editable(true);
  t->start_label_edit();
  ASSERT_NE(root()->get_pop_up(), nullptr);
  t.reset();
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  root()->process_events();  // the editor's queued events find no toggle
  EXPECT_TRUE(take_events().empty());
}

TEST_F(toggle_test, the_root_ends_while_a_toggle_in_its_panel_is_renaming) {
  auto* panel = new test_container("panel", 1);
  auto* t = new toggle("Mute", 31, false);
  panel->add_item(t);
  root()->push_container(panel);
  t->set_editable(true);
  t->start_label_edit();
  ASSERT_TRUE(t->is_editing());
  tolvi_interface::destroy();  // deletes the panel, the toggle and its editor
  root()->process_events();
  EXPECT_TRUE(take_events().empty());
}

TEST_F(toggle_test, editor_events_other_than_commit_and_dismissal_and_late_ones_are_ignored) {
  auto t = make_toggle(false);
  t->set_editable(true);
  t->start_label_edit();
  event other;
  other.set_kind(event_kind::value_changed);
  other.s_value = "ignored";
  t->on_label_editor_event(other);
  EXPECT_TRUE(t->is_editing());
  event validated;
  validated.set_kind(event_kind::text_validated);
  validated.s_value = "Solo";
  t->on_label_editor_event(validated);
  EXPECT_EQ(t->get_label(), "Solo");
  EXPECT_FALSE(t->is_editing());
  // With no item holding the focus, the toggle takes it back.
  EXPECT_EQ(root()->get_focus(), t.get());
  // An event the closed editor still had queued renames nothing.
  validated.s_value = "Late";
  t->on_label_editor_event(validated);
  EXPECT_EQ(t->get_label(), "Solo");
  std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_value, "Solo");
  EXPECT_EQ(events[0].s_data, "Mute");
}

TEST_F(toggle_test, replayed_events_apply_only_to_the_own_id_without_raising) {
  auto t = make_toggle(false);
  event on(3, 30, true);
  on.set_kind(event_kind::value_changed);
  t->apply_event(on);
  EXPECT_FALSE(t->get_state());
  on.id = 31;
  t->apply_event(on);
  EXPECT_TRUE(t->get_state());
  event renamed(3, 31);
  renamed.set_kind(event_kind::text_validated);
  renamed.s_value = "Solo";
  t->apply_event(renamed);
  EXPECT_EQ(t->get_label(), "Solo");
  EXPECT_TRUE(take_events().empty());
  EXPECT_TRUE(t->flip_state() == false && t->flip_state() == true);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(toggle_test, auto_size_and_elision_follow_the_icon_and_the_side_button) {
  toggle t("Record", 1, false);  // 6 characters: 30 pixels in the test font
  t.set_height(20);
  t.set_auto_size(true);
  EXPECT_EQ(t.get_width(), 38);
  t.set_side_button(true, 999);
  t.set_side_button_size({12, 12});
  t.set_auto_size(true);
  EXPECT_EQ(t.get_width(), 38 + 16);
  t.set_max_width(40);
  EXPECT_EQ(t.get_width(), 40);

  toggle cut("abcdefghij", 2, false);  // 50 pixels of text
  cut.set_size(40, 20);                // room 32: "abc" + "..." (15)
  EXPECT_EQ(cut.get_displayed_label(), "abc...");
  EXPECT_EQ(cut.get_label_size().x, 30);
  cut.set_size(20, 20);  // room 12: not even the dots fit
  EXPECT_EQ(cut.get_displayed_label(), "");
  EXPECT_EQ(cut.get_label_size().x, 0);
  cut.set_size(200, 20);
  EXPECT_EQ(cut.get_displayed_label(), "abcdefghij");

  toggle scaled("x", 3, false);
  scaled.set_icon(nullptr, 2.0);
  EXPECT_EQ(scaled.get_icon_scale(), 1.0);
  scaled.set_icon(nullptr, -1.0);
  EXPECT_EQ(scaled.get_icon_scale(), 0.0);
  scaled.set_icon(nullptr, std::nan(""));
  EXPECT_EQ(scaled.get_icon_scale(), 0.0);
}

TEST_F(toggle_test, skin_types_choose_whether_the_label_shows) {
  toggle t("a", 1, false);
  for (std::int32_t type : {7, 15, 16, 18, 46, 57, 78, 108, 122, 123, 171, 181, 182}) {
    t.set_skin_type(type);
    EXPECT_TRUE(t.get_displayed_label() == "a");
    EXPECT_NE(text_of(t).find("<sl> 1 </sl>"), std::string::npos) << type;
  }
  t.set_skin_type(3);
  EXPECT_NE(text_of(t).find("<sl> 0 </sl>"), std::string::npos);
}

TEST_F(toggle_test, a_copy_keeps_the_settings_but_no_editor) {
  auto t = make_toggle(true);
  t->set_state(true);
  t->set_editable(true);
  toggle copy(*t);
  EXPECT_TRUE(copy.get_state());
  EXPECT_TRUE(copy.is_editable());
  EXPECT_TRUE(copy.has_side_button());
  EXPECT_EQ(copy.get_side_button_size(), (ivec2{10, 10}));
  EXPECT_EQ(copy.get_label_editor(), nullptr);
  EXPECT_FALSE(copy.is_editing());
}

// --- state in the tag format ---

TEST_F(toggle_test, toggle_state_round_trips_and_has_the_saved_layout) {
  toggle t("Loop", 12, true);
  t.set_action_on_mouse_down(true);
  t.set_editable(true);
  t.set_colours({0.1, 1.0 / 3.0, 0.2, 1.0}, {0.5, 0.25, 0.125, 0.75});
  const std::string text = text_of(t);
  EXPECT_EQ(text.rfind("<toggle>\n<toggle_item> <item>", 0), 0u);
  EXPECT_NE(text.find(" </toggle_item> <value> 1 </value> <action_on_mouse_down> 1 </action_on_mouse_down> "
                      "<editable> 1 </editable> </toggle>\n"),
            std::string::npos);
  EXPECT_NE(text.find("0.3333333333333333"), std::string::npos);

  toggle back("", invalid_id, false);
  std::istringstream in(text + "<next>");
  ulra::test::report_capture capture;
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(text_of(back), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(toggle_test, list_item_state_round_trips_and_keeps_the_list_fields) {
  list_item row("Cue 4", 4004);
  row.set_state(true);
  row.set_row_index(7);
  row.set_depth(2);
  const std::string text = text_of(row);
  EXPECT_EQ(text.rfind("<list_item>\n<list_item_toggle>\n<toggle>\n", 0), 0u);
  EXPECT_NE(text.find("</toggle>\n\n</list_item_toggle>\n<custom_id>\n4004\n</custom_id>\n</list_item>\n"),
            std::string::npos);

  list_item back("", 0);
  back.set_row_index(3);
  std::istringstream in(text);
  ulra::test::report_capture capture;
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(back.get_custom_id(), 4004);
  EXPECT_EQ(back.get_label(), "Cue 4");
  EXPECT_TRUE(back.get_state());
  EXPECT_EQ(back.get_row_index(), 3);  // the list's, not the file's
  EXPECT_EQ(back.get_depth(), 0);
  EXPECT_EQ(text_of(back), text);
}

TEST_F(toggle_test, readers_probe_and_put_back_other_elements) {
  toggle t("keep", 5, true);
  list_item row("keep", 6);
  for (const char* text : {"<slider> <value> 0 </value> </slider>", "<list_item> </list_item>", "<item> </item>"}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    t.read_xml(in);
    EXPECT_EQ(in.tellg(), 0);
    EXPECT_EQ(t.get_label(), "keep");
    EXPECT_TRUE(t.get_state());
  }
  std::istringstream in("<toggle> </toggle>");
  row.read_xml(in);
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_EQ(row.get_custom_id(), 6);
}

TEST_F(toggle_test, hostile_elements_are_reported_and_read_tolerantly) {
  struct bad_case {
    const char* text;
    std::vector<std::string> reports;
    std::int32_t custom_id;  // after reading
    bool state;
  };
  const bad_case cases[] = {
      {"<list_item> <custom_id> 9 </list_item>", {"token == \"</custom_id>\""}, 9, false},
      {"<list_item> <custom_id> 99999999999999999999 </custom_id> </list_item>", {"value of <custom_id> readable"}, 1,
       false},
      {"<list_item> <custom_id> nan </custom_id> </list_item>", {"value of <custom_id> readable"}, 1, false},
      {"<list_item> <unknown> 3 </unknown> <custom_id> 8 </custom_id> </list_item>", {}, 8, false},
      {"<list_item> <list_item_toggle> <toggle> <value> 1 </value>", {"token == \"</toggle>\""}, 1, true},
      {"<list_item> <list_item_toggle> <toggle> <value> 1 </toggle> </list_item_toggle> </list_item>",
       {"token == \"</value>\""},
       1,
       true},
      {"<list_item> <list_item_toggle> <toggle> <toggle_item> <item> <sc> 1 nan 1 1 </sc> </item> </toggle_item> "
       "</toggle> </list_item_toggle> </list_item>",
       {"colour components finite"},
       1,
       false},
      {"<list_item> <list_item_toggle> <slider> </slider> </list_item_toggle> <custom_id> 2 </custom_id> "
       "</list_item>",
       {"token == \"</list_item_toggle>\""},
       2,
       false},
      {"<list_item>", {"token == \"</list_item>\""}, 1, false},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.text);
    ulra::test::report_capture capture;
    list_item row("", 1);
    std::istringstream in(c.text);
    row.read_xml(in);
    EXPECT_EQ(capture.expressions(), c.reports);
    EXPECT_EQ(row.get_custom_id(), c.custom_id);
    EXPECT_EQ(row.get_state(), c.state);
    // Whatever was read writes out and reads back again.
    list_item again("", 1);
    std::istringstream second(text_of(row));
    again.read_xml(second);
    EXPECT_EQ(text_of(again), text_of(row));
  }
}

TEST_F(toggle_test, a_saved_panel_brings_its_toggles_and_rows_back) {
  widget panel("", invalid_id, true, false, false);
  auto* t = new toggle("Loop", 40, true);
  panel.add_item(t);
  auto* row = new list_item("Row", 512);
  panel.add_item(row);
  std::ostringstream out;
  panel.write_xml(out);

  widget back("", invalid_id, true, false, false);
  std::istringstream in(out.str());
  ulra::test::report_capture capture;
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  auto* read_toggle = dynamic_cast<toggle*>(back.find_item(40, 3));
  ASSERT_NE(read_toggle, nullptr);
  EXPECT_TRUE(read_toggle->get_state());
  std::vector<item*> rows = back.collect_items(14);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(static_cast<list_item*>(rows[0])->get_custom_id(), 512);
  std::ostringstream again;
  back.write_xml(again);
  EXPECT_EQ(again.str(), out.str());
}

// --- list items ---

TEST_F(toggle_test, list_rows_raise_events_addressed_by_row_and_custom_id) {
  list_item a("same", 77), b("same", 77);
  a.set_row_index(0);
  b.set_row_index(1);
  a.set_size(100, 20);
  a.set_side_button(true, 999);
  a.set_side_button_size({10, 10});
  std::vector<event> seen;
  a.set_callback([&](event& e) { seen.push_back(e); });
  b.set_callback([&](event& e) { seen.push_back(e); });

  // A press is left to the list (not consumed) and never flips the row.
  mouse_event press = pointer({pointer_code::press, {20, 10}});
  EXPECT_FALSE(a.on_mouse(press));
  mouse_event release = pointer({pointer_code::release, {20, 10}});
  EXPECT_TRUE(a.on_mouse(release));
  EXPECT_FALSE(a.get_state());
  EXPECT_TRUE(a.forwards_mouse_to_parent());

  // The side button raises kind 0 for the row; the press still reaches the list.
  mouse_event side_press = pointer({pointer_code::press, {90, 10}});
  EXPECT_FALSE(a.on_mouse(side_press));
  mouse_event side_release = pointer({pointer_code::release, {90, 10}});
  EXPECT_TRUE(a.on_mouse(side_release));

  a.set_state(true);
  a.notify_state_changed();
  b.notify_state_changed();
  root()->process_events();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].event_type, 0);
  EXPECT_EQ(seen[1].event_type, 12);
  EXPECT_TRUE(seen[1].b_value);
  EXPECT_FALSE(seen[1].is_undoable());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].type, 14);
    EXPECT_EQ(seen[i].caller_id, 77);
    EXPECT_EQ(seen[i].id, i < 2 ? 0 : 1);
  }
  EXPECT_TRUE(root()->queued_events().empty());
}

TEST_F(toggle_test, row_colours_stripe_by_index_and_mark_the_selection) {
  list_item row("r", 1);
  const double expected[] = {0.1176, 0.1764, 0.1176, 0.1764, 0.1176};
  for (std::int32_t i = 0; i < 5; ++i) {
    row.set_row_index(i);
    EXPECT_EQ(row.row_colour(), (rgba{expected[i], expected[i], expected[i], 1.0}));
  }
  row.set_state(true);
  EXPECT_EQ(row.row_colour(), (rgba{0.5372, 0.2313, 0.2313, 1.0}));
}

TEST_F(toggle_test, a_row_label_sets_the_tooltip_even_when_unchanged) {
  list_item row("r", 1);
  row.set_label_as_tooltip(true);
  row.set_label("r");
  EXPECT_EQ(row.get_tooltip(), "r");
  EXPECT_EQ(row.get_id(), invalid_id);
  EXPECT_EQ(row.get_type(), 14);
  EXPECT_TRUE(row.get_action_on_mouse_down());
}

}  // namespace
}  // namespace ulra::tolvi::test
