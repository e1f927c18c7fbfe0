#include "ulra/gl/ui/tolvi/message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

class message_box_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_event_callback([this](const event& e) { received.push_back(e); });
  }
  static event own_event(std::int32_t id) {
    event e;
    e.event_type = 0;
    e.id = id;
    return e;
  }
  // Shows a two-answer box: "OK" (1, Enter, event id 501) and "Cancel" (0,
  // Escape, event id 502).
  message_box* show_question(bool modal = true) {
    auto* box = new message_box("Question", "Sure?", 77, {10, 10}, modal, {"OK", 1, own_event(501), 13},
                                {"Cancel", 0, own_event(502), 27});
    root()->show_message_box(box, false);
    return box;
  }
  std::vector<event> received;
};

TEST_F(message_box_test, construction_sets_the_box_up_as_an_untitled_question) {
  message_box box("Title", "Text", invalid_id, {5, 6}, true, {"Yes", 1, {}, 13});
  EXPECT_EQ(box.get_type(), 20);
  EXPECT_EQ(box.get_label(), "Title");
  EXPECT_EQ(box.get_title(), "Title");
  EXPECT_EQ(box.get_text(), "Text");
  EXPECT_TRUE(box.has_title_bar());
  EXPECT_FALSE(box.is_fixed());
  EXPECT_FALSE(box.is_minimizable());
  EXPECT_TRUE(box.is_modal());
  EXPECT_TRUE(box.awaits_answer());
  EXPECT_EQ(box.get_position(), (ivec2{5, 6}));
  // Only the buttons close a box: Ctrl+F4 does nothing.
  modifiers.ctrl = true;
  EXPECT_FALSE(box.on_key(115, 1));
  EXPECT_TRUE(box.is_visible());
}

TEST_F(message_box_test, a_box_without_button_texts_gets_an_ok_button) {
  message_box box("Note", "", invalid_id, {0, 0}, false, {}, {}, {}, {});
  EXPECT_EQ(box.get_buttons()[0].text, "Ok");
  EXPECT_EQ(box.get_buttons()[0].value, 0);
  EXPECT_EQ(box.get_buttons()[0].key, -1);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(box.get_buttons()[i].text.empty());
  message_box bare("Bare", 1, {0, 0}, false);
  for (const auto& b : bare.get_buttons()) EXPECT_TRUE(b.text.empty());
}

TEST_F(message_box_test, pressing_raises_the_button_event_then_the_result_and_closes_once) {
  message_box* box = show_question();
  event unused;
  box->on_button_1(unused);
  box->on_button_0(unused);  // answered already: ignored
  root()->process_events();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].id, 502);
  EXPECT_EQ(received[1].type, 20);
  EXPECT_EQ(received[1].event_type, -1);
  EXPECT_EQ(received[1].id, 77);
  EXPECT_EQ(received[1].value_type, 2);
  EXPECT_EQ(received[1].i_value, 0);
  EXPECT_EQ(received[1].d_value, 0.0);
  EXPECT_FALSE(box->awaits_answer());
  EXPECT_FALSE(box->is_visible());
}

TEST_F(message_box_test, keys_answer_on_the_first_press_only) {
  struct key_case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // key, state
    std::vector<std::int32_t> ids;                            // events received
    bool answered;
  };
  const key_case table[] = {
      {"enter", {{13, 1}}, {501, 77}, true},
      {"escape", {{27, 1}}, {502, 77}, true},
      {"held enter repeats once", {{13, 1}, {13, 2}, {13, 2}, {13, 3}}, {501, 77}, true},
      {"a repeat alone", {{13, 2}}, {}, false},
      {"a release alone", {{27, 3}}, {}, false},
      {"another key", {{32, 1}}, {}, false},
      {"enter twice", {{13, 1}, {13, 3}, {13, 1}}, {501, 77}, true},
  };
  for (const key_case& c : table) {
    received.clear();
    message_box* box = show_question();
    for (auto [key, state] : c.keys) box->on_key(key, state);
    root()->process_events();
    std::vector<std::int32_t> ids;
    for (const event& e : received) ids.push_back(e.id);
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_EQ(!box->awaits_answer(), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(received.back().i_value, c.ids[0] == 501 ? 1 : 0) << c.name;
    }
  }
}

TEST_F(message_box_test, the_first_of_two_buttons_with_one_key_wins_and_an_answered_box_still_uses_it) {
  auto* box = new message_box("Twice", "", 78, {0, 0}, false, {"A", 5, {}, 13}, {"B", 6, {}, 13});
  root()->show_message_box(box);
  EXPECT_TRUE(box->on_key(13, 1));
  EXPECT_TRUE(box->on_key(13, 1));
  root()->process_events();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].i_value, 5);
  EXPECT_EQ(received[0].id, 78);
}

TEST_F(message_box_test, keys_reach_the_box_through_the_root_focus) {
  message_box* box = show_question();
  EXPECT_EQ(root()->get_focus(), box);
  EXPECT_TRUE(root()->is_modal());
  EXPECT_TRUE(root()->on_key(27, 1));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].id, 502);
}

TEST_F(message_box_test, answered_boxes_go_once_faded_and_the_box_below_takes_over) {
  message_box* below = show_question(false);
  message_box* front = show_question(true);
  EXPECT_EQ(root()->get_front_message_box(), front);
  EXPECT_TRUE(root()->is_modal());
  // Active boxes stay whatever their opacity.
  below->set_opacity(0.0f);
  root()->remove_answered_message_boxes();
  EXPECT_EQ(root()->get_message_boxes().size(), 2u);

  front->on_key(13, 1);
  EXPECT_EQ(front->get_opacity(), 0.0f);
  root()->remove_answered_message_boxes();
  ASSERT_EQ(root()->get_message_boxes().size(), 1u);
  EXPECT_EQ(root()->get_front_message_box(), below);
  EXPECT_FALSE(root()->is_modal());
  EXPECT_EQ(root()->get_focus(), below);
}

TEST_F(message_box_test, showing_twice_or_null_changes_nothing_and_a_hidden_ui_starts_transparent) {
  root()->show_message_box(nullptr);
  EXPECT_TRUE(root()->get_message_boxes().empty());
  message_box* box = show_question();
  root()->show_message_box(box);
  EXPECT_EQ(root()->get_message_boxes().size(), 1u);
  root()->set_ui_shown(false);
  auto* hidden = new message_box("Hidden", "", invalid_id, {0, 0}, false, {"Ok", 0, {}, 13});
  root()->show_message_box(hidden);
  EXPECT_EQ(hidden->get_opacity(), 0.0f);
  root()->remove_answered_message_boxes();
  EXPECT_EQ(root()->get_message_boxes().size(), 2u);
  root()->set_ui_shown(true);
}

TEST_F(message_box_test, the_confirmation_box_answers_yes_and_no_with_the_callers_id) {
  struct answer {
    std::int32_t key;
    bool yes;
    std::int32_t value;
    std::int32_t result;
  };
  for (const answer a : {answer{13, true, 8, 1}, answer{27, false, 9, 0}}) {
    show_confirmation_box(42, "cues", "Delete the cue?", 8, 9, "Yes", "No", true);
    message_box* box = root()->get_front_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_title(), "Confirmation Box");
    EXPECT_EQ(box->get_text(), "Delete the cue?");
    EXPECT_TRUE(box->is_fixed());
    EXPECT_TRUE(box->is_modal());
    // The result event carries the box's invalid id, so only the answer's
    // own event reaches the listener.
    std::vector<event> raised;
    box->set_callback([&raised](event& e) { raised.push_back(e); });
    root()->on_key(a.key, 1);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].id, 42);
    EXPECT_EQ(raised[0].string_id, "cues");
    EXPECT_EQ(raised[0].event_type, 0);
    EXPECT_EQ(raised[0].b_value, a.yes);
    EXPECT_EQ(raised[0].i_value, a.value);
    EXPECT_EQ(raised[1].type, 20);
    EXPECT_EQ(raised[1].id, invalid_id);
    EXPECT_EQ(raised[1].i_value, a.result);
    root()->remove_answered_message_boxes();
  }
}

// An item that counts the pointer presses it gets.
class press_counter : public test_item {
 public:
  using test_item::test_item;
  bool on_mouse(mouse_event& e) override {
    if (e.pointer_state == 0) ++presses;
    return true;
  }
  int presses = 0;
};

TEST_F(message_box_test, a_modal_box_keeps_pointer_presses_from_the_panels_behind) {
  root()->set_window_size(400, 300);
  auto* panel = new test_container("panel", 1);
  auto* behind = new press_counter("behind", 2);
  panel->add_item(behind);
  root()->push_container(panel);
  panel->set_position(0, 0);
  behind->set_auto_size(false);
  behind->set_position(0, 0);
  behind->set_size(400, 300);
  root()->on_mouse(5, 5, 0, 0);
  root()->on_mouse(5, 5, 0, 1);
  EXPECT_EQ(behind->presses, 1);

  for (const bool modal : {true, false}) {
    auto* box = new message_box("Box", "", invalid_id, {200, 200}, modal, {"Ok", 0, {}, 13});
    root()->show_message_box(box);
    root()->on_mouse(5, 5, 0, 0);
    root()->on_mouse(5, 5, 0, 1);
    EXPECT_EQ(behind->presses, modal ? 1 : 2) << modal;
    EXPECT_EQ(root()->pick({}, false) == nullptr, modal);
    box->on_key(13, 1);
    root()->remove_answered_message_boxes();
  }
}

TEST_F(message_box_test, content_is_a_child_and_goes_with_the_box) {
  auto* content = new widget("content", 300, true, false, true);
  auto* box = new message_box("With content", "", invalid_id, {0, 0}, false, {"Ok", 0, {}, 13}, content);
  EXPECT_EQ(box->get_content(), content);
  EXPECT_EQ(content->get_parent(), box);
  EXPECT_EQ(box->get_item(0), content);
  root()->show_message_box(box);
  EXPECT_EQ(root()->get_item(300), content);
  EXPECT_EQ(root()->get_items(300), std::vector<item*>{content});
  box->on_key(13, 1);
  root()->remove_answered_message_boxes();
  EXPECT_EQ(root()->get_item(300), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
