#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

namespace handler = auto_parameter_handler;

// One child of a row: type, id and label.
struct editor_entry {
  std::int32_t type = 0;
  std::int32_t id = 0;
  std::string label;
  bool operator==(const editor_entry&) const = default;
};

void PrintTo(const editor_entry& e, std::ostream* os) { *os << "{" << e.type << ", " << e.id << ", \"" << e.label << "\"}"; }

std::vector<editor_entry> entries_of(const container& row) {
  std::vector<editor_entry> out;
  for (const item* it : row.get_items()) out.push_back({it->get_type(), it->get_id(), it->get_label()});
  return out;
}

template <class T>
T& editor_at(const container& row, std::int32_t index) {
  item* it = row.get_item(index);
  EXPECT_NE(it, nullptr);
  return *dynamic_cast<T*>(it);
}

// The close button is saved with the row's state.
bool shows_close_button(const widget& row) {
  std::ostringstream os;
  row.write_xml(os);
  return os.str().find("<clo> 1 </clo>") != std::string::npos;
}

constexpr std::int32_t button_type = 2;
constexpr std::int32_t toggle_type = 3;
constexpr std::int32_t slider_type = 4;
constexpr std::int32_t line_type = 22;
constexpr std::int32_t combo_type = 12;
constexpr std::int32_t label_type = 21;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A panel holding the rows of an owner's parameters, built as owners do.
struct panel {
  explicit panel(std::int32_t offset) : id_offset(offset) {}
  void add(auto_parameter& p) { body.add_item(handler::fill_tolvi(&p, id_offset, 300).release()); }
  void refresh(auto_parameter& p, std::int32_t component) {
    handler::update_tolvi(&p, component, &body, id_offset, std::string());
  }
  template <class T>
  T* find(std::int32_t id, std::int32_t type) {
    return static_cast<T*>(body.find_item(id, type));
  }
  std::int32_t id_offset;
  widget body{"panel", 1, true, false, false};
};

using auto_parameter_fill_test = tolvi_test;

TEST_F(auto_parameter_fill_test, numeric_rows_follow_the_id_scheme) {
  auto_parameter_float3 position("Position", 7, 0.25f, 0.5f, 0.75f, -1, -2, -3, 1, 2, 3, "X", "Y", "Z");
  position.auto_undo_redo = false;
  position.is_enabled = false;
  std::unique_ptr<widget> row = handler::fill_tolvi(&position, 22001, 300);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->get_label(), "Position");
  EXPECT_EQ(row->get_id(), invalid_id);
  EXPECT_TRUE(row->has_title_bar());
  EXPECT_TRUE(row->is_fixed());
  EXPECT_EQ(row->get_min_size().x, 300);
  EXPECT_EQ(row->get_max_size().x, 300);
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{slider_type, 22008, "X"},
                                                          {slider_type, 22009, "Y"},
                                                          {slider_type, 22010, "Z"}}));
  const float values[] = {0.25f, 0.5f, 0.75f};
  for (std::int32_t k = 0; k < 3; ++k) {
    const auto& s = editor_at<slider>(*row, k);
    EXPECT_DOUBLE_EQ(s.value(), values[k]);
    EXPECT_DOUBLE_EQ(s.get_default_value(), values[k]);
    EXPECT_DOUBLE_EQ(s.get_min(), -(k + 1));
    EXPECT_DOUBLE_EQ(s.get_max(), k + 1);
    EXPECT_EQ(s.get_precision(), 2);
    EXPECT_FALSE(s.is_enabled());
    EXPECT_EQ(s.get_width(), 284);
  }

  auto_parameter_float gain("Gain", 3, 0.5f, 0.0f, 4.0f, 3, 5);
  row = handler::fill_tolvi(&gain, 100, 240);
  ASSERT_EQ(entries_of(*row), (std::vector<editor_entry>{{slider_type, 103, ""}}));
  const auto& g = editor_at<slider>(*row, 0);
  EXPECT_EQ(g.get_precision(), 3);
  EXPECT_EQ(g.get_edit_precision(), 5);
  EXPECT_DOUBLE_EQ(g.get_max(), 4.0);
  EXPECT_EQ(g.get_width(), 224);

  auto_parameter_int width("Width", 2, -1920, -4096, 4096);
  row = handler::fill_tolvi(&width, 100, 240);
  ASSERT_EQ(entries_of(*row), (std::vector<editor_entry>{{label_type, 102, "-1920"}}));
  auto& field = editor_at<label>(*row, 0);
  EXPECT_EQ(field.get_tooltip(), "Width");
  EXPECT_TRUE(field.is_editable());
  EXPECT_EQ(field.get_text_mode(), text_mode::pattern);
  EXPECT_EQ(field.get_size(), (ivec2{224, 16}));
  // The field takes an optional minus sign and digits only.
  field.set_selection(0, 5);
  EXPECT_TRUE(field.insert_text("-12"));
  EXPECT_FALSE(field.insert_text("x"));
}

TEST_F(auto_parameter_fill_test, selection_rows_choose_by_value_or_by_name) {
  const std::vector<selection_item> items{{0, "Add"}, {1, "Multiply"}, {2, "Screen"}};
  struct case_t {
    const char* what;
    std::int32_t value;
    const char* selected_name;
    std::int32_t expected_index;
  };
  const case_t cases[] = {
      {"by value", 1, "Screen", 1},
      {"negative value: by name", -1, "Screen", 2},
      {"no entry has the name", -1, "Overlay", -1},
      {"no entry has the value", 9, "", -1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    auto_parameter_selection blend("Blend", 4, items, 0);
    blend.value = c.value;
    blend.selected_name = c.selected_name;
    std::unique_ptr<widget> row = handler::fill_tolvi(&blend, 10, 300);
    ASSERT_EQ(entries_of(*row), (std::vector<editor_entry>{{combo_type, 14, entries_of(*row)[0].label}}));
    const auto& choice = editor_at<combo>(*row, 0);
    EXPECT_EQ(choice.get_tooltip(), "Blend");
    EXPECT_EQ(choice.get_entries(), (std::vector<combo_entry>{{"Add", 0}, {"Multiply", 1}, {"Screen", 2}}));
    EXPECT_EQ(choice.selected_index(), c.expected_index);
  }
}

TEST_F(auto_parameter_fill_test, fold_button_and_null_parameter) {
  EXPECT_EQ(handler::fill_tolvi(nullptr, 0, 300), nullptr);
  EXPECT_EQ(handler::fill_tolvi_widget(nullptr, 0), nullptr);

  auto_parameter_selection folding("Folding", 1, {{0, "A"}}, 0);  // expandable
  std::unique_ptr<widget> row = handler::fill_tolvi(&folding, 0, 300);
  EXPECT_TRUE(row->is_minimizable());
  auto_parameter_float fixed("Fixed", 1, 0.0f, 0.0f, 1.0f);
  row = handler::fill_tolvi(&fixed, 0, 300);
  EXPECT_FALSE(row->is_minimizable());
  EXPECT_FALSE(row->is_collapsed());

  fixed.is_visible = false;
  std::unique_ptr<widget> outer = handler::fill_tolvi_widget(&fixed, 50);
  ASSERT_EQ(outer->get_item_count(), 1);
  EXPECT_FALSE(outer->is_visible());
  const auto& inner = editor_at<widget>(*outer, 0);
  EXPECT_EQ(inner.get_min_size().x, handler::fixed_row_width);
  EXPECT_EQ(entries_of(inner), (std::vector<editor_entry>{{slider_type, 51, ""}}));
}

// A value that is not finite shows the default on the slider, so no drag,
// reset or refresh carries a NaN, and a refresh every frame files no report.
TEST_F(auto_parameter_fill_test, values_that_are_not_finite_show_the_default) {
  auto_parameter_float gain("Gain", 0, 0.5f, 0.0f, 1.0f);
  gain.value = nan;
  auto_parameter_float2 both("Both", 1, 0.1f, 0.2f, 0, 0, 1, 1);
  both.value = {std::numeric_limits<float>::infinity(), 0.3f};
  both.default_value[0] = nan;  // neither finite: 0
  ulra::test::report_capture reports;
  panel p(100);
  p.add(gain);
  p.add(both);
  EXPECT_DOUBLE_EQ(p.find<slider>(100, slider_type)->value(), 0.5);
  EXPECT_DOUBLE_EQ(p.find<slider>(101, slider_type)->value(), 0.0);
  EXPECT_DOUBLE_EQ(p.find<slider>(101, slider_type)->get_default_value(), 0.0);
  EXPECT_DOUBLE_EQ(p.find<slider>(102, slider_type)->value(), 0.3f);

  p.find<slider>(100, slider_type)->set_value(0.9);
  for (int frame = 0; frame < 3; ++frame) {
    p.refresh(gain, 0);
    p.refresh(both, 1);
  }
  EXPECT_DOUBLE_EQ(p.find<slider>(100, slider_type)->value(), 0.5);
  EXPECT_DOUBLE_EQ(p.find<slider>(101, slider_type)->value(), 0.0);
  EXPECT_TRUE(reports.asserts().empty());
}

TEST_F(auto_parameter_fill_test, refresh_shows_the_changed_components) {
  panel p(1000);
  auto_parameter_float3 position("Position", 10, 0, 0, 0, -10, -10, -10, 10, 10, 10);
  p.add(position);
  auto slider_values = [&] {
    return std::vector<double>{p.find<slider>(1010, slider_type)->value(), p.find<slider>(1011, slider_type)->value(),
                               p.find<slider>(1012, slider_type)->value()};
  };
  position.value = {1, 2, 3};
  p.refresh(position, 12);
  EXPECT_EQ(slider_values(), (std::vector<double>{0, 0, 3}));
  position.value = {4, 5, 6};
  p.refresh(position, 11);
  EXPECT_EQ(slider_values(), (std::vector<double>{0, 5, 3}));
  p.refresh(position, 10);
  EXPECT_EQ(slider_values(), (std::vector<double>{4, 5, 6}));
  // Out of the range: shown as it is.
  position.value = {40, 5, 6};
  p.refresh(position, 10);
  EXPECT_EQ(slider_values(), (std::vector<double>{40, 5, 6}));

  auto_parameter_float gain("Gain", 20, 0.5f, 0.0f, 1.0f);
  p.add(gain);
  gain.value = 3.0f;
  gain.max_value = 4.0f;
  p.refresh(gain, 20);
  EXPECT_DOUBLE_EQ(p.find<slider>(1020, slider_type)->value(), 3.0);
  EXPECT_DOUBLE_EQ(p.find<slider>(1020, slider_type)->get_max(), 4.0);

  auto_parameter_int count("Count", 30, 5, 0, 100);
  p.add(count);
  count.value = -42;
  p.refresh(count, 30);
  EXPECT_EQ(p.find<label>(1030, label_type)->get_label(), "-42");

  auto_parameter_selection blend("Blend", 40, {{0, "Add"}, {1, "Multiply"}}, 1);
  p.add(blend);
  blend.items = {{5, "Screen"}, {6, "Overlay"}};
  blend.value = 6;
  p.refresh(blend, 40);
  const combo* choice = p.find<combo>(1040, combo_type);
  EXPECT_EQ(choice->get_entries(), (std::vector<combo_entry>{{"Screen", 5}, {"Overlay", 6}}));
  EXPECT_EQ(choice->selected_text(), "Overlay");
  EXPECT_TRUE(root()->queued_events().empty());
}

TEST_F(auto_parameter_fill_test, refresh_applies_the_flags_and_ignores_missing_ids) {
  panel p(1000);
  auto_parameter_float2 zoom("Zoom", 5, 0.5f, 0.5f, 0, 0, 1, 1);
  p.add(zoom);
  container* row = p.find<slider>(1005, slider_type)->get_parent();
  zoom.is_enabled = false;
  zoom.is_visible = false;
  p.refresh(zoom, 5);
  EXPECT_FALSE(row->is_visible());
  EXPECT_FALSE(row->is_enabled());
  EXPECT_FALSE(p.find<slider>(1006, slider_type)->is_enabled());
  zoom.is_enabled = true;
  zoom.is_visible = true;
  p.refresh(zoom, 6);
  EXPECT_TRUE(row->is_visible());
  EXPECT_TRUE(p.find<slider>(1005, slider_type)->is_enabled());

  // An id the panel does not hold, and a null container, change nothing.
  zoom.value = {0.9f, 0.9f};
  zoom.is_visible = false;
  handler::update_tolvi(&zoom, 5, &p.body, 5000, std::string());
  handler::update_tolvi(&zoom, 5, nullptr, 1000, std::string());
  handler::update_tolvi(nullptr, 5, &p.body, 1000, std::string());
  EXPECT_TRUE(row->is_visible());
  EXPECT_DOUBLE_EQ(p.find<slider>(1005, slider_type)->value(), 0.5);
}

using interpolators::interpolation_kind;

TEST_F(auto_parameter_fill_test, float_interpolation_rows_follow_the_kind) {
  struct case_t {
    interpolation_kind kind;
    std::vector<editor_entry> editors;
  };
  const case_t cases[] = {
      {interpolation_kind::none, {{combo_type, 20, ""}, {slider_type, 22, "Value"}}},
      {interpolation_kind::random, {{combo_type, 20, ""}, {slider_type, 22, "Rand Min"}, {slider_type, 23, "Rand Max"}}},
      {interpolation_kind::linear, {{combo_type, 20, ""}, {slider_type, 22, "Birth"}, {slider_type, 23, "Death"}}},
      {interpolation_kind::fade_in_out,
       {{combo_type, 20, ""}, {slider_type, 21, "Param"}, {slider_type, 22, "Fade In %"}, {slider_type, 23, "Fade Out %"}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    interpolators::float_interpolator in;
    in.interpolation = c.kind;
    in.min = 2.0f;
    in.param = 7.0f;
    auto_parameter_float_interpolation size("Size", 10, in, -5.0f, 5.0f);
    std::unique_ptr<widget> row = handler::fill_tolvi(&size, 10, 500);
    std::vector<editor_entry> got = entries_of(*row);
    got[0].label.clear();  // the chosen entry's text
    EXPECT_EQ(got, c.editors);
    EXPECT_EQ(row->get_min_size().x, handler::fixed_row_width);
    const auto& kind = editor_at<combo>(*row, 0);
    EXPECT_EQ(kind.get_tooltip(), "Interpolation");
    EXPECT_EQ(kind.size(), 6);
    EXPECT_EQ(kind.selected_value(), static_cast<std::int32_t>(c.kind));
    EXPECT_TRUE(kind.is_undoable());
    const auto* low = static_cast<const slider*>(row->find_item(22, slider_type));
    EXPECT_DOUBLE_EQ(low->value(), 2.0);
    EXPECT_DOUBLE_EQ(low->get_min(), -5.0);
    EXPECT_EQ(low->get_width(), 184);
  }
}

TEST_F(auto_parameter_fill_test, colour_interpolation_row_order) {
  interpolators::float3_interpolator in;
  in.interpolation = interpolation_kind::strobe;
  in.min = {0.1f, 0.2f, 0.3f};
  in.max = {0.7f, 0.8f, 0.9f};
  auto_parameter_color_interpolation tint("Tint", 0, in, {0, 0, 0}, {1, 1, 1});
  std::unique_ptr<widget> row = handler::fill_tolvi(&tint, 100, 300);
  std::vector<editor_entry> got = entries_of(*row);
  got[0].label.clear();
  EXPECT_EQ(got, (std::vector<editor_entry>{{combo_type, 100, ""},
                                            {slider_type, 101, "Value"},
                                            {label_type, invalid_id, "Birth"},
                                            {line_type, invalid_id, ""},
                                            {slider_type, 102, "R"},
                                            {slider_type, 103, "G"},
                                            {slider_type, 104, "B"},
                                            {button_type, 105, "Color"},
                                            {label_type, invalid_id, "Death"},
                                            {line_type, invalid_id, ""},
                                            {slider_type, 106, "R"},
                                            {slider_type, 107, "G"},
                                            {slider_type, 108, "B"},
                                            {button_type, 109, "Color"}}));
  EXPECT_EQ(editor_at<combo>(*row, 0).size(), 5);
  EXPECT_EQ(editor_at<line>(*row, 3).get_size(), (ivec2{184, 1}));
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 11).value(), 0.8f);

  in.interpolation = interpolation_kind::none;
  auto_parameter_float3_interpolation spread("Spread", 0, in, {-1, -2, -3}, {1, 2, 3});
  row = handler::fill_tolvi(&spread, 100, 300);
  got = entries_of(*row);
  got[0].label.clear();
  EXPECT_EQ(got, (std::vector<editor_entry>{{combo_type, 100, ""},
                                            {label_type, invalid_id, "Value"},
                                            {line_type, invalid_id, ""},
                                            {slider_type, 102, "X"},
                                            {slider_type, 103, "Y"},
                                            {slider_type, 104, "Z"}}));
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 5).get_min(), -3.0);
}

TEST_F(auto_parameter_fill_test, condition_rows) {
  auto_parameter_condition speed("Condition 0", 100, condition_property::velocity, condition_comparison::between,
                                 0.2f, 40.0f, true);
  std::unique_ptr<widget> row = handler::fill_tolvi(&speed, 1000, 300);
  EXPECT_EQ(row->get_id(), 1104);
  EXPECT_TRUE(shows_close_button(*row));
  std::vector<editor_entry> got = entries_of(*row);
  EXPECT_EQ(got, (std::vector<editor_entry>{{combo_type, 1100, "Velocity"},
                                            {combo_type, 1101, "Between"},
                                            {label_type, invalid_id, "Low Value"},
                                            {line_type, invalid_id, ""},
                                            {slider_type, 1102, ""},
                                            {label_type, invalid_id, "High Value"},
                                            {line_type, invalid_id, ""},
                                            {slider_type, 1103, ""}}));
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 4).get_max(), 100.0);
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 7).value(), 40.0);

  auto_parameter_condition input("Condition 1", 106, condition_property::input, condition_comparison::lower_than,
                                 0.5f);
  input.input_value = 0.25f;
  row = handler::fill_tolvi(&input, 1000, 300);
  EXPECT_FALSE(shows_close_button(*row));
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{combo_type, 1106, "Input"},
                                                          {combo_type, 1107, "Lower Than"},
                                                          {label_type, invalid_id, "Input"},
                                                          {line_type, invalid_id, ""},
                                                          {slider_type, 1111, ""},
                                                          {label_type, invalid_id, "Value"},
                                                          {line_type, invalid_id, ""},
                                                          {slider_type, 1108, ""}}));
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 4).value(), 0.25);
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 7).get_max(), 1.0);
}

TEST_F(auto_parameter_fill_test, flag_button_text_time_colour_and_media_rows) {
  auto_parameter_bool loop("Loop", 1, true);
  loop.auto_undo_redo = false;
  std::unique_ptr<widget> row = handler::fill_tolvi(&loop, 10, 300);
  EXPECT_FALSE(row->has_title_bar());
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{toggle_type, 11, "Loop"}}));
  EXPECT_TRUE(editor_at<toggle>(*row, 0).get_state());
  EXPECT_FALSE(editor_at<toggle>(*row, 0).records_undo(toggle_undo::state));
  EXPECT_EQ(editor_at<toggle>(*row, 0).get_size(), (ivec2{284, 16}));

  auto_parameter_button reset("Reset", 2);
  reset.is_enabled = false;
  row = handler::fill_tolvi(&reset, 10, 300);
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{button_type, 12, "Reset"}}));
  EXPECT_FALSE(editor_at<button>(*row, 0).is_enabled());

  auto_parameter_text title("Title", 3, "Act one");
  row = handler::fill_tolvi(&title, 10, 300);
  EXPECT_TRUE(row->is_minimizable());
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{label_type, 13, "Act one"}}));
  EXPECT_EQ(editor_at<label>(*row, 0).get_text_mode(), text_mode::plain);
  EXPECT_TRUE(editor_at<label>(*row, 0).is_editable());

  auto_parameter_time show_time("Time", 4);
  show_time.clock.set_speed(0.0);
  row = handler::fill_tolvi(&show_time, 10, 300);
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{label_type, 14, show_time.clock.get_time().to_timecode_string()},
                                                          {button_type, 15, "Play"},
                                                          {slider_type, 16, "Speed"}}));
  EXPECT_EQ(editor_at<label>(*row, 0).get_text_mode(), text_mode::timecode);
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 2).get_min(), -5.0);

  auto_parameter_color_picker tint("Tint", 20, 0.25f, 0.5f, 1.0f);
  row = handler::fill_tolvi(&tint, 10, 300);
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{slider_type, 30, "R"},
                                                          {slider_type, 31, "G"},
                                                          {slider_type, 32, "B"},
                                                          {button_type, 33, "Color"}}));
  EXPECT_DOUBLE_EQ(editor_at<slider>(*row, 1).value(), 0.5);

  auto_parameter_media_selection_popup clip("Clip", 40, "3 7");
  row = handler::fill_tolvi(&clip, 10, 300);
  EXPECT_EQ(entries_of(*row), (std::vector<editor_entry>{{button_type, 50, "Select Media"}}));
}

TEST_F(auto_parameter_fill_test, refresh_of_the_other_kinds) {
  panel p(1000);
  auto_parameter_color_picker tint("Tint", 5, 0, 0, 0);
  p.add(tint);
  tint.color = {0.1f, 0.6f, 0.9f};
  p.refresh(tint, 6);
  EXPECT_DOUBLE_EQ(p.find<slider>(1005, slider_type)->value(), 0.0);
  EXPECT_DOUBLE_EQ(p.find<slider>(1006, slider_type)->value(), 0.6f);
  EXPECT_DOUBLE_EQ(p.find<slider>(1007, slider_type)->value(), 0.0);

  auto_parameter_time show_time("Time", 10);
  p.add(show_time);
  show_time.clock.set_speed(0.0);
  p.refresh(show_time, 11);
  EXPECT_EQ(p.find<button>(1011, button_type)->get_label(), "Play");
  show_time.clock.set_speed(2.0);
  p.refresh(show_time, 11);
  p.refresh(show_time, 12);
  EXPECT_EQ(p.find<button>(1011, button_type)->get_label(), "Pause");
  EXPECT_DOUBLE_EQ(p.find<slider>(1012, slider_type)->value(), 2.0);
  clock.advance_ms(5000);
  p.refresh(show_time, 10);
  EXPECT_EQ(p.find<label>(1010, label_type)->get_label(), show_time.clock.get_time().to_timecode_string());

  auto_parameter_bool loop("Loop", 20, false);
  p.add(loop);
  loop.value = true;
  p.refresh(loop, 20);
  EXPECT_TRUE(p.find<toggle>(1020, toggle_type)->get_state());

  auto_parameter_condition test("Condition 0", 30);
  p.add(test);
  test.comparison = condition_comparison::higher_than;
  test.value = 9.0f;
  p.refresh(test, 31);
  p.refresh(test, 32);
  p.refresh(test, 34);  // the close button: nothing to show
  EXPECT_EQ(p.find<combo>(1031, combo_type)->selected_text(), "Higher Than");
  EXPECT_DOUBLE_EQ(p.find<slider>(1032, slider_type)->value(), 9.0);
  EXPECT_TRUE(p.find<widget>(1034, 0)->is_visible());
  // Refreshing the remove control applies the flags to the condition's row,
  // which carries that id, and leaves the panel alone.
  test.is_visible = false;
  p.refresh(test, 34);
  EXPECT_FALSE(p.find<widget>(1034, 0)->is_visible());
  EXPECT_TRUE(p.body.is_visible());
  EXPECT_TRUE(root()->queued_events().empty());
}

// A change of the interpolation kind asks for a rebuild: a refresh of the
// old row cannot show the new sub-editors, a new row does.
TEST_F(auto_parameter_fill_test, kind_change_needs_a_rebuild) {
  panel p(0);
  auto_parameter_float_interpolation size("Size", 0, interpolators::float_interpolator{0, 0.5f, 1, interpolation_kind::none, 1},
                                          0.0f, 1.0f);
  p.add(size);
  size.interpolator.interpolation = interpolation_kind::random;
  size.interpolator.max = 0.75f;
  size.ui_state = auto_parameter::ui_state_rebuild;
  p.refresh(size, 3);
  EXPECT_EQ(p.find<slider>(3, slider_type), nullptr);
  ASSERT_TRUE(size.needs_rebuild());
  p.body.clear();
  p.add(size);
  EXPECT_EQ(p.find<slider>(2, slider_type)->get_label(), "Rand Min");
  EXPECT_DOUBLE_EQ(p.find<slider>(3, slider_type)->value(), 0.75);
}

TEST_F(auto_parameter_fill_test, media_combos_are_refilled_from_the_lists) {
  panel p(500);
  auto_parameter_media_selection_popup clip("Clip", 8, "3 7");
  p.add(clip);
  // The popup's combos, as the popup holds them.
  auto* popup = new widget("Media Selection", 77, true, true, false);
  popup->add_item(new combo("Select Playlist", 509));
  popup->add_item(new combo("Select Media", 510));
  root()->add_container(popup);
  auto* playlists = static_cast<combo*>(popup->find_item(509, combo_type));
  auto* media = static_cast<combo*>(popup->find_item(510, combo_type));

  clip.playlist_items = {{1, "Opening"}, {2, "Finale"}};
  clip.media_items = {{10, "intro.mov"}, {11, "loop.mov"}};
  clip.playlist_value = 2;
  clip.selected_playlist = "Finale";
  clip.media_value = 11;
  clip.selected_media = "gone.mov";  // no entry has it: nothing chosen
  p.refresh(clip, 8);
  EXPECT_EQ(playlists->get_entries(),
            (std::vector<combo_entry>{{"--Select Playlist--", -1}, {"Opening", 1}, {"Finale", 2}}));
  EXPECT_EQ(playlists->selected_text(), "Finale");
  EXPECT_EQ(playlists->get_str_id(), "3 7");
  EXPECT_EQ(media->get_entries(),
            (std::vector<combo_entry>{{"--Select Media--", -1}, {"intro.mov", 10}, {"loop.mov", 11}}));
  EXPECT_EQ(media->selected_index(), -1);

  clip.media_items = {{12, "end.mov"}};
  clip.media_value = -1;
  clip.selected_media = "--Select Media--";
  p.refresh(clip, 8);
  EXPECT_EQ(media->get_entries(), (std::vector<combo_entry>{{"--Select Media--", -1}, {"end.mov", 12}}));
  EXPECT_EQ(media->selected_index(), 0);
}

}  // namespace
}  // namespace ulra::tolvi::test
