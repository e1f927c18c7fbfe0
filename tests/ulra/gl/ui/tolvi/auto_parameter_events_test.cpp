#include "ulra/gl/ui/tolvi/auto_parameter_events.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/slider.h"

namespace ulra::tolvi::test {
namespace {

using auto_parameter_handler::auto_parameter_tolvi_fill_event_data_visitor;
using auto_parameter_handler::tolvi_callback;

// The rows of these tests are built with this offset.
constexpr std::int32_t offset = 22001;
// The routing text of the rows' items.
const std::string row_string_id = "3 14";

// A swatch button whose colours the test reads.
class swatch : public button {
 public:
  using button::button;
  const rgba& first() const { return first_colour_; }
  const rgba& second() const { return second_colour_; }
};

using colour3 = std::array<float, 3>;

class auto_parameter_events_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    auto_parameter_handler::event_report_throttle().reset();
  }

  // An editor event for component k of `p`, as its row raises it.
  static event editor_event(const auto_parameter& p, std::int32_t k, std::int32_t type = 4) {
    event e;
    e.type = type;
    e.event_type = 12;
    e.id = offset + p.id + k;
    return e;
  }
  static void apply(auto_parameter& p, std::int32_t k, const event& e) { tolvi_callback(&p, p.id + k, e); }
  static event real_event(const auto_parameter& p, std::int32_t k, double d) {
    event e = editor_event(p, k);
    e.d_value = d;
    return e;
  }
  static event text_event(const auto_parameter& p, std::int32_t k, const std::string& s) {
    event e = editor_event(p, k, 21);
    e.event_type = 7;
    e.s_value = s;
    return e;
  }
  // A top-level row holding the given editors, with the rows' string id.
  static container* add_row(const std::vector<item*>& editors) {
    auto* row = new test_container("row", 500);
    for (item* it : editors) row->add_item(it);
    row->set_str_id(row_string_id, true, true);
    root()->add_container(row);
    return row;
  }
  // The editors of a colour at ids first .. first + 2 and its swatch.
  static std::vector<item*> colour_editors(std::int32_t first, swatch*& button, std::vector<slider*>& sliders) {
    std::vector<item*> made;
    for (std::int32_t i = 0; i < 3; ++i) {
      sliders.push_back(new slider("", first + i, 0.0, 0.0, 1.0));
      made.push_back(sliders.back());
    }
    button = new swatch("Color", first + 3);
    made.push_back(button);
    return made;
  }
  static event picker_event(const auto_parameter& p, std::int32_t k, double r, double g, double b) {
    event e = editor_event(p, k, 18);
    e.string_id = row_string_id;
    e.a_data = r;
    e.b_data = g;
    e.c_data = b;
    return e;
  }
  static event routed(event e) {
    e.string_id = row_string_id;
    return e;
  }
  // A fresh record for component k of `p`, filled from it. It keeps the type
  // of the item that raised it (a slider unless told), as a recorded cue
  // does.
  static event filled(auto_parameter& p, std::int32_t k, std::int32_t type = 4) {
    event e = editor_event(p, k, type);
    auto_parameter_tolvi_fill_event_data_visitor visitor(p.id + k, e);
    p.accept(visitor);
    return e;
  }
};

TEST_F(auto_parameter_events_test, int_texts_read_the_leading_decimal_integer) {
  struct row {
    const char* text;
    std::int32_t value;
    bool reported;
  };
  const std::vector<row> rows = {
      {"-12", -12, false},
      {"abc", 0, false},
      {"7x", 7, false},
      {"  +42", 42, false},
      {"", 0, false},
      {"--3", 0, false},
      {"2147483647", 2147483647, false},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), false},
      {"2147483648", 2147483647, true},
      {"-99999999999999999999999", std::numeric_limits<std::int32_t>::min(), true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    auto_parameter_handler::event_report_throttle().reset();
    ulra::test::report_capture capture;
    auto_parameter_int p("Count", 3, 5, 0, 100);
    apply(p, 0, text_event(p, 0, r.text));
    EXPECT_EQ(p.value, r.value);
    EXPECT_EQ(capture.contains("beyond 32 bits"), r.reported);
  }
}

TEST_F(auto_parameter_events_test, filled_events_replay_the_same_values) {
  auto_parameter_int count("Count", 4, 42, 0, 100);
  const event e = filled(count, 0);
  EXPECT_EQ(e.s_value, "42");
  count.value = 0;
  apply(count, 0, e);
  EXPECT_EQ(count.value, 42);

  auto_parameter_float gain("Gain", 9, 0.1f, 0.0f, 1.0f);
  const event g = filled(gain, 0);
  gain.value = 0.7f;
  apply(gain, 0, g);
  EXPECT_EQ(gain.value, 0.1f);

  auto_parameter_float4 corner("Corner", 20, {1.5f, -2.0f, 3.25f, 1e-7f}, {}, {});
  for (std::int32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const event c = filled(corner, k);
    auto_parameter_float4 target("Corner", 20, {}, {}, {});
    apply(target, k, c);
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(target.value[i], i == k ? corner.value[i] : 0.0f);
  }

  auto_parameter_selection mode("Mode", 2, {{0, "A"}, {1, "B"}, {1, "C"}}, 1);
  const event m = filled(mode, 0);
  EXPECT_EQ(m.i_value, 1);
  EXPECT_EQ(m.s_value, "C");
  auto_parameter_selection other("Mode", 2, {{0, "A"}, {1, "B"}}, 0);
  apply(other, 0, m);
  EXPECT_EQ(other.value, 1);
  EXPECT_EQ(other.selected_name, "C");
}

TEST_F(auto_parameter_events_test, vector_components_follow_the_event_id) {
  auto_parameter_float3 position("Position", 7, 0, 0, 0, -10, -10, -10, 10, 10, 10);
  apply(position, 0, real_event(position, 0, 1.0));
  apply(position, 1, real_event(position, 1, 2.0));
  apply(position, 2, real_event(position, 2, 30.0));  // beyond the range: stored as given
  EXPECT_EQ(position.value, (std::array<float, 3>{1.0f, 2.0f, 30.0f}));

  auto_parameter_float2 zoom("Zoom", 1, 0.5f, 45.0f, 0, 0, 1, 180);
  apply(zoom, 1, real_event(zoom, 1, 90.0));
  EXPECT_EQ(zoom.value, (std::array<float, 2>{0.5f, 90.0f}));
}

TEST_F(auto_parameter_events_test, events_outside_the_parameter_or_the_float_range_are_refused) {
  struct row {
    const char* name;
    std::int32_t k;
    double d;
    const char* report;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<row> rows = {
      {"below the first id", -1, 1.0, "id 9 is not one of its 2"},
      {"past the last id", 2, 1.0, "id 12 is not one of its 2"},
      {"far past the last id", 5000, 1.0, "id 5010 is not one of its 2"},
      {"NaN", 1, nan, "is not a finite 32-bit float"},
      {"infinity", 0, inf, "is not a finite 32-bit float"},
      {"minus infinity", 1, -inf, "is not a finite 32-bit float"},
      {"beyond float", 0, 1e300, "is not a finite 32-bit float"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto_parameter_handler::event_report_throttle().reset();
    ulra::test::report_capture capture;
    auto_parameter_float2 p("Offset", 10, 0.25f, 0.75f, 0, 0, 1, 1);
    apply(p, r.k, real_event(p, r.k, r.d));
    EXPECT_EQ(p.value, (std::array<float, 2>{0.25f, 0.75f}));
    EXPECT_EQ(capture.count(r.report), 1);
    EXPECT_EQ(capture.count("Editor event for parameter 'Offset' (id 10) refused"), 1);

    event untouched = editor_event(p, r.k);
    untouched.d_value = 5.0;
    auto_parameter_tolvi_fill_event_data_visitor visitor(p.id + r.k, untouched);
    p.accept(visitor);
    if (r.k < 0 || r.k >= 2) {
      EXPECT_EQ(untouched.d_value, 5.0);
    }
  }
  // The largest float itself is a value like any other.
  auto_parameter_float f("Far", 0, 0.0f, 0.0f, 1.0f);
  apply(f, 0, real_event(f, 0, std::numeric_limits<float>::max()));
  EXPECT_EQ(f.value, std::numeric_limits<float>::max());
}

TEST_F(auto_parameter_events_test, repeated_refusals_are_reported_once_per_period) {
  ulra::test::report_capture capture;
  auto_parameter_float p("Gain", 0, 0.5f, 0.0f, 1.0f);
  for (int i = 0; i < 10; ++i) apply(p, 0, real_event(p, 0, std::nan("")));
  EXPECT_EQ(capture.count("refused"), 1);
  clock.advance_ms(5'000);
  apply(p, 3, real_event(p, 3, 1.0));
  EXPECT_EQ(capture.count("refused"), 2);
  EXPECT_EQ(p.value, 0.5f);
}

TEST_F(auto_parameter_events_test, each_kind_replays_what_it_filled) {
  // Per kind: a parameter holding values, one built with other values, and
  // the components whose filled event must carry the first one's value over.
  struct row {
    const char* name;
    std::function<std::unique_ptr<auto_parameter>(bool)> make;
    std::vector<std::int32_t> components;
  };
  using interpolators::float3_interpolator;
  using interpolators::float_interpolator;
  using interpolators::interpolation_kind;
  const std::vector<row> rows = {
      {"bool", [](bool a) { return std::make_unique<auto_parameter_bool>("On", 5, a); }, {0}},
      {"text", [](bool a) { return std::make_unique<auto_parameter_text>("Note", 5, a ? "two\nlines" : ""); }, {0}},
      {"float interpolation",
       [](bool a) {
         const float_interpolator v{0.5f, a ? 0.25f : 0.0f, a ? 0.75f : 1.0f,
                                    a ? interpolation_kind::strobe : interpolation_kind::linear, a ? 3.0f : 1.0f};
         return std::make_unique<auto_parameter_float_interpolation>("Size", 5, v, 0.0f, 1.0f);
       },
       {0, 1, 2, 3}},
      {"float3 interpolation",
       [](bool a) {
         float3_interpolator v;
         if (a) v = {{0, 0, 0}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, interpolation_kind::random, 7.0f};
         return std::make_unique<auto_parameter_float3_interpolation>("Spin", 5, v, colour3{}, colour3{1, 1, 1});
       },
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"colour interpolation",
       [](bool a) {
         float3_interpolator v;
         if (a) v = {{0, 0, 0}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, interpolation_kind::none, 2.0f};
         return std::make_unique<auto_parameter_color_interpolation>("Tint", 5, v, colour3{}, colour3{1, 1, 1});
       },
       {0, 1, 2, 3, 4, 6, 7, 8}},
      {"colour picker",
       [](bool a) {
         return std::make_unique<auto_parameter_color_picker>("Fill", 5, a ? 0.2f : 0, a ? 0.4f : 0, a ? 0.6f : 0);
       },
       {0, 1, 2}},
      {"condition",
       [](bool a) {
         auto c = std::make_unique<auto_parameter_condition>(
             "Condition 0", 5, a ? condition_property::velocity : condition_property::channel,
             a ? condition_comparison::between : condition_comparison::equal, a ? 0.2f : 0.0f, a ? 40.0f : 1.0f);
         c->input_value = a ? 0.9f : 0.0f;
         return c;
       },
       {0, 1, 2, 3, 5}},
      {"media choice",
       [](bool a) {
         auto m = std::make_unique<auto_parameter_media_selection_popup>("Media", 5, row_string_id);
         if (a) {
           m->choose_playlist(2, "Act 1");
           m->choose_media(7, "intro.mov");
         }
         return m;
       },
       {1, 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::unique_ptr<auto_parameter> source = r.make(true);
    const std::unique_ptr<auto_parameter> target = r.make(false);
    for (std::int32_t k : r.components) {
      SCOPED_TRACE(k);
      const event e = filled(*source, k);
      apply(*target, k, e);
      event again = editor_event(*target, k, 0);
      auto_parameter_tolvi_fill_event_data_visitor visitor(target->id + k, again);
      target->accept(visitor);
      EXPECT_EQ(again.d_value, e.d_value);
      EXPECT_EQ(again.i_value, e.i_value);
      EXPECT_EQ(again.b_value, e.b_value);
      EXPECT_EQ(again.s_value, e.s_value);
    }
    EXPECT_EQ(target->get_value_text(), source->get_value_text());
  }
  // A colour the picker raised replays whole from component 0.
  auto_parameter_color_picker source("Fill", 5, 0.2f, 0.4f, 0.6f);
  auto_parameter_color_picker target("Fill", 5, 0, 0, 0);
  apply(target, 0, filled(source, 0, 18));
  EXPECT_EQ(target.color, source.color);
}

TEST_F(auto_parameter_events_test, a_colour_from_the_picker_moves_its_sliders_and_every_edit_recolours_the_swatch) {
  auto_parameter_color_picker p("Fill", 40, 0.1f, 0.2f, 0.3f);
  swatch* button = nullptr;
  std::vector<slider*> sliders;
  add_row(colour_editors(offset + 40, button, sliders));

  apply(p, 0, routed(real_event(p, 0, 0.9)));
  EXPECT_EQ(p.color, (colour3{0.9f, 0.2f, 0.3f}));
  EXPECT_EQ(sliders[0]->value(), 0.0);  // the slider raised it and shows it already
  EXPECT_EQ(button->first(), (rgba{0.9f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(button->second(), button->first());

  apply(p, 0, picker_event(p, 0, 0.5, 1.5, 0.25));
  EXPECT_EQ(p.color, (colour3{0.5f, 1.5f, 0.25f}));
  EXPECT_EQ(sliders[0]->value(), 0.5f);
  EXPECT_EQ(sliders[1]->value(), 1.5f);  // out of range allowed
  EXPECT_EQ(sliders[2]->value(), 0.25f);
  EXPECT_EQ(button->first(), (rgba{0.5f, 1.5f, 0.25f, 1}));

  apply(p, 2, routed(real_event(p, 2, 0.0)));
  EXPECT_EQ(p.color, (colour3{0.5f, 1.5f, 0.0f}));
  EXPECT_EQ(button->first(), (rgba{0.5f, 1.5f, 0.0f, 1}));

  // Another type at component 0 carries no colour.
  apply(p, 0, picker_event(p, 0, 0, 0, 0));
  event toggled = routed(real_event(p, 0, 0.7));
  toggled.type = 3;
  apply(p, 0, toggled);
  EXPECT_EQ(p.color, (colour3{0, 0, 0}));

  // A picker colour that is not finite is refused whole.
  apply(p, 0, picker_event(p, 0, 0.5, std::nan(""), 0.5));
  EXPECT_EQ(p.color, (colour3{0, 0, 0}));
}

TEST_F(auto_parameter_events_test, the_swatch_opens_the_picker_whose_colour_comes_back_to_the_parameter) {
  auto_parameter_color_picker p("Fill", 40, 0.1f, 0.2f, 0.3f);
  swatch* button = nullptr;
  std::vector<slider*> sliders;
  add_row(colour_editors(offset + 40, button, sliders));

  event press = routed(editor_event(p, 3, 2));
  press.event_type = 0;
  apply(p, 3, press);
  color_picker* picker = root()->get_colour_picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->get_parent()->get_label(), "Fill");
  EXPECT_EQ(picker->get_color(), (rgba{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(picker->get_caller_id(), offset + 40);
  EXPECT_EQ(picker->get_caller_string_id(), row_string_id);
  EXPECT_EQ(picker->get_linked_button_id(), invalid_id);

  picker->set_color(0.25, 0.5, 1.0, 1.0);
  picker->send_color(true);
  ASSERT_EQ(root()->queued_events().size(), 1u);
  const event back = root()->queued_events().back();
  tolvi_callback(&p, back.id - offset, back);
  EXPECT_EQ(p.color, (colour3{0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(sliders[2]->value(), 1.0);
  EXPECT_EQ(button->first(), (rgba{0.25f, 0.5f, 1.0f, 1}));
}

TEST_F(auto_parameter_events_test, an_event_id_at_the_end_of_the_id_range_addresses_no_item) {
  // The row offset is recovered as event id - component; ids beyond 32 bits
  // must not wrap onto real items.
  auto_parameter_color_picker p("Fill", 40, 0.1f, 0.2f, 0.3f);
  event press = editor_event(p, 3, 2);
  press.id = std::numeric_limits<std::int32_t>::min();
  apply(p, 3, press);
  ASSERT_NE(root()->get_colour_picker(), nullptr);
  EXPECT_EQ(root()->get_colour_picker()->get_caller_id(), invalid_id);

  auto_parameter_media_selection_popup m("Media", -40, row_string_id);
  event select = editor_event(m, 0, 2);
  select.id = std::numeric_limits<std::int32_t>::max();
  apply(m, 0, select);
  ASSERT_EQ(root()->get_message_boxes().size(), 1u);
  EXPECT_EQ(root()->get_message_boxes().back()->get_buttons()[0].event.id, invalid_id);
}

TEST_F(auto_parameter_events_test, colour_interpolation_edits_min_and_max_through_sliders_and_picker) {
  using interpolators::interpolation_kind;
  interpolators::float3_interpolator v{
      {0, 0, 0}, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, interpolation_kind::linear, 1};
  auto_parameter_color_interpolation p("Tint", 60, v, colour3{}, colour3{1, 1, 1});
  swatch* min_swatch = nullptr;
  swatch* max_swatch = nullptr;
  std::vector<slider*> min_sliders;
  std::vector<slider*> max_sliders;
  std::vector<item*> editors = colour_editors(offset + 62, min_swatch, min_sliders);
  for (item* it : colour_editors(offset + 66, max_swatch, max_sliders)) editors.push_back(it);
  add_row(editors);

  apply(p, 2, routed(real_event(p, 2, 0.9)));
  EXPECT_EQ(p.interpolator.min, (colour3{0.9f, 0.2f, 0.3f}));
  apply(p, 2, picker_event(p, 2, 0.7, 0.8, 0.9));
  EXPECT_EQ(p.interpolator.min, (colour3{0.7f, 0.8f, 0.9f}));
  EXPECT_EQ(min_sliders[1]->value(), 0.0);  // shown by the next refresh, not by the event
  apply(p, 8, routed(real_event(p, 8, 0.0)));
  EXPECT_EQ(p.interpolator.max, (colour3{0.4f, 0.5f, 0.0f}));
  apply(p, 6, picker_event(p, 6, 1, 1, 1));
  EXPECT_EQ(p.interpolator.max, (colour3{1, 1, 1}));
  EXPECT_EQ(p.interpolator.min, (colour3{0.7f, 0.8f, 0.9f}));
  EXPECT_EQ(min_swatch->first(), (rgba{0.7f, 0.8f, 0.9f, 1}));
  EXPECT_EQ(max_swatch->first(), (rgba{1, 1, 1, 1}));
  EXPECT_EQ(p.ui_state, auto_parameter::ui_state_none);

  struct opening {
    std::int32_t k;
    const char* title;
    std::int32_t target;
    rgba colour;
  };
  for (const opening& o : {opening{5, "Min Color", offset + 62, {0.7f, 0.8f, 0.9f, 1}},
                           opening{9, "Max Color", offset + 66, {1, 1, 1, 1}}}) {
    SCOPED_TRACE(o.title);
    apply(p, o.k, routed(editor_event(p, o.k, 2)));
    color_picker* picker = root()->get_colour_picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->get_parent()->get_label(), o.title);
    EXPECT_EQ(picker->get_caller_id(), o.target);
    EXPECT_EQ(picker->get_color(), o.colour);
  }
}

TEST_F(auto_parameter_events_test, only_edits_that_change_the_sub_editors_ask_for_a_rebuild) {
  using interpolators::interpolation_kind;
  auto_parameter_float_interpolation size("Size", 0, {}, 0.0f, 1.0f);
  event kind = routed(editor_event(size, 0, 12));
  kind.event_type = 13;
  kind.i_value = 6;
  apply(size, 0, kind);
  EXPECT_EQ(size.interpolator.interpolation, interpolation_kind::fade_in_out);
  EXPECT_EQ(size.ui_state, auto_parameter::ui_state_rebuild);
  size.ui_state = auto_parameter::ui_state_none;
  apply(size, 3, real_event(size, 3, 0.5));
  EXPECT_EQ(size.interpolator.max, 0.5f);
  EXPECT_EQ(size.ui_state, auto_parameter::ui_state_none);
  // A kind the particle system does not know is refused.
  {
    ulra::test::report_capture capture;
    kind.i_value = 9;
    apply(size, 0, kind);
    EXPECT_EQ(size.interpolator.interpolation, interpolation_kind::fade_in_out);
    EXPECT_EQ(size.ui_state, auto_parameter::ui_state_none);
    EXPECT_EQ(capture.count("9 is no interpolation kind"), 1);
  }

  auto_parameter_condition c("Condition 0", 100, condition_property::channel, condition_comparison::equal, 0, 1, true);
  event property = editor_event(c, 0, 12);
  property.i_value = 3;
  apply(c, 0, property);
  EXPECT_EQ(c.property, condition_property::input);
  EXPECT_EQ(c.ui_state, auto_parameter::ui_state_rebuild);
  c.ui_state = auto_parameter::ui_state_none;
  event comparison = editor_event(c, 1, 12);
  comparison.i_value = 3;
  apply(c, 1, comparison);
  EXPECT_EQ(c.comparison, condition_comparison::between);
  EXPECT_EQ(c.ui_state, auto_parameter::ui_state_rebuild);
  c.ui_state = auto_parameter::ui_state_none;
  apply(c, 5, real_event(c, 5, 0.3));
  apply(c, 3, real_event(c, 3, 12.0));
  EXPECT_EQ(c.input_value, 0.3f);
  EXPECT_EQ(c.high_value, 12.0f);
  EXPECT_EQ(c.ui_state, auto_parameter::ui_state_none);
}

TEST_F(auto_parameter_events_test, only_the_close_event_of_a_condition_row_removes_it) {
  for (const event_kind kind : {event_kind::activated, event_kind::value_changed, event_kind::collapsed}) {
    auto_parameter_condition c("Condition 1", 106, condition_property::channel, condition_comparison::equal, 0, 1,
                               true);
    event e = editor_event(c, 4, 9);
    e.set_kind(kind);
    apply(c, 4, e);
    EXPECT_FALSE(c.remove_requested) << static_cast<int>(kind);
  }
  auto_parameter_condition c("Condition 1", 106, condition_property::channel, condition_comparison::equal, 0, 1, true);
  event close = editor_event(c, 4, 9);
  close.set_kind(event_kind::closed);
  apply(c, 4, close);
  EXPECT_TRUE(c.remove_requested);
}

TEST_F(auto_parameter_events_test, select_media_opens_the_popup_for_local_presses_only) {
  auto_parameter_media_selection_popup p("Media", 30, row_string_id);
  event press = editor_event(p, 0, 2);
  press.event_type = 0;
  press.network_event = true;
  apply(p, 0, press);
  EXPECT_TRUE(root()->get_message_boxes().empty());

  press.network_event = false;
  root()->on_mouse_move(140, 90);
  apply(p, 0, press);
  ASSERT_EQ(root()->get_message_boxes().size(), 1u);
  message_box* box = root()->get_message_boxes().back();
  EXPECT_EQ(box->get_title(), "Media Selection");
  EXPECT_EQ(box->get_text(), "");
  EXPECT_EQ(box->get_id(), invalid_id);
  EXPECT_EQ(box->get_position(), root()->get_mouse_position());
  EXPECT_FALSE(box->is_modal());
  const auto& answers = box->get_buttons();
  EXPECT_EQ(answers[0].text, "Ok");
  EXPECT_EQ(answers[0].key, 13);
  EXPECT_EQ(answers[0].event.id, offset + 33);
  EXPECT_EQ(answers[0].event.string_id, row_string_id);
  EXPECT_EQ(answers[0].event.event_type, 0);
  EXPECT_EQ(answers[1].text, "Cancel");
  EXPECT_EQ(answers[1].key, 27);
  EXPECT_EQ(answers[1].event.id, invalid_id);

  // The combos are found by the owner's refresh through the root, empty.
  auto* playlists = dynamic_cast<combo*>(root()->get_item_by_name(offset + 31, row_string_id, 12));
  auto* media = dynamic_cast<combo*>(root()->get_item_by_name(offset + 32, row_string_id, 12));
  ASSERT_NE(playlists, nullptr);
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(playlists->get_tooltip(), "Select Playlist");
  EXPECT_EQ(media->get_tooltip(), "Select Media");
  EXPECT_EQ(playlists->size(), 0);
  EXPECT_EQ(playlists->get_parent()->get_item(0)->get_label(), "Playlist: ");
  EXPECT_EQ(media->get_parent()->get_item(0)->get_label(), "Media:  ");
  EXPECT_EQ(playlists->get_parent()->get_str_id(), "");

  event chosen = editor_event(p, 2, 12);
  chosen.i_value = 4;
  chosen.s_value = "intro.mov";
  apply(p, 2, chosen);
  EXPECT_EQ(p.media_value, 4);
  EXPECT_EQ(p.selected_media, "intro.mov");
  chosen = editor_event(p, 1, 12);
  chosen.i_value = 1;
  chosen.s_value = "Act 2";
  apply(p, 1, chosen);
  EXPECT_EQ(p.playlist_value, 1);
  EXPECT_EQ(p.selected_playlist, "Act 2");
  EXPECT_EQ(p.media_value, -1);
  EXPECT_EQ(p.selected_media, "--Select Media--");
}

TEST_F(auto_parameter_events_test, the_time_editor_seeks_pauses_plays_and_sets_the_speed) {
  auto_parameter_time p("Time", 12);
  ASSERT_TRUE(p.clock.is_running());
  event toggle = editor_event(p, 1, 2);
  toggle.event_type = 0;
  toggle.b_value = false;  // a local press: the clock decides, not the event
  apply(p, 1, toggle);
  EXPECT_EQ(p.clock.speed(), 0.0);
  apply(p, 1, toggle);
  EXPECT_EQ(p.clock.speed(), 1.0);

  toggle.network_event = true;
  toggle.b_value = false;  // the peer played
  apply(p, 1, toggle);
  EXPECT_EQ(p.clock.speed(), 1.0);
  toggle.b_value = true;  // the peer paused
  apply(p, 1, toggle);
  EXPECT_EQ(p.clock.speed(), 0.0);

  apply(p, 0, text_event(p, 0, "1:02:03:15"));
  const timing::time at = p.clock.get_time();
  EXPECT_EQ(at.to_timecode_string(), "01:02:03:15");
  clock.advance_ms(10'000);
  EXPECT_EQ(p.clock.get_time(), at);  // still paused
  for (const char* unreadable : {"", "soon", "1:2:3:4:5"}) {
    SCOPED_TRACE(unreadable);
    apply(p, 0, text_event(p, 0, unreadable));
    EXPECT_EQ(p.clock.get_time(), at);
  }
  apply(p, 0, text_event(p, 0, "-5:00"));
  EXPECT_EQ(p.clock.get_time().microseconds(), 0.0);

  apply(p, 2, real_event(p, 2, -2.5));
  EXPECT_EQ(p.clock.speed(), -2.5);
  {
    ulra::test::report_capture capture;
    apply(p, 2, real_event(p, 2, std::nan("")));
    EXPECT_EQ(p.clock.speed(), -2.5);
    EXPECT_EQ(capture.count("is not finite"), 1);
  }
  const event speed = filled(p, 2);
  EXPECT_EQ(speed.d_value, -2.5);
  apply(p, 0, text_event(p, 0, "00:00:10:00"));
  EXPECT_EQ(filled(p, 0).s_value, "00:00:10:00");
}

TEST_F(auto_parameter_events_test, a_null_parameter_takes_nothing) {
  ulra::test::report_capture capture;
  event e = text_event(auto_parameter_int(), 0, "12");
  tolvi_callback(nullptr, 0, e);
  EXPECT_EQ(e.s_value, "12");
  EXPECT_TRUE(capture.records().empty());
  EXPECT_TRUE(root()->get_message_boxes().empty());
  EXPECT_EQ(root()->get_colour_picker(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
