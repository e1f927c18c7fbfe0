#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/slider.h"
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

constexpr std::int32_t slider_type = 4;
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

}  // namespace
}  // namespace ulra::tolvi::test
