// Building the editor rows of the parameter kinds.
//
// Editors are made on the heap and handed to the row, which owns them. The
// row's layout is locked while it is filled, so a row of n editors lays out
// once instead of n times.

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler_impl.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::auto_parameter_handler {

namespace {

using detail::fill_selection_combo;
using detail::int_text;
using detail::play_caption;
using detail::shown_value;

constexpr std::int32_t edge_offset = 8;
constexpr std::int32_t row_item_spacing = 2;
constexpr std::int32_t field_skin = 15;
constexpr std::int32_t close_icon_skin = 12;
constexpr std::int32_t fixed_editor_width = fixed_row_width - 16;

// The row every visit starts with, its layout locked until `finish_row`.
std::unique_ptr<widget> titled_row(const auto_parameter& p, std::int32_t row_id, std::int32_t width) {
  auto row = std::make_unique<widget>(p.name, row_id, true, false, true, ivec2{});
  row->lock_layout();
  row->set_title_bar_visible(true);
  row->set_margin(edge_offset);
  row->set_item_spacing(row_item_spacing);
  row->set_min_size(width, row->get_min_size().y);
  row->set_max_size(width, row->get_max_size().y);
  row->set_visible(p.is_visible);
  return row;
}

std::unique_ptr<widget> plain_row() {
  auto row = std::make_unique<widget>(std::string(), invalid_id, true, false, true, ivec2{});
  row->lock_layout();
  row->set_margin(0);
  return row;
}

// Sliders of the fixed-width rows: two decimals, undo states, the
// parameter's enabled flag.
slider* setup_slider(slider* s, const auto_parameter& p) {
  s->set_precision(2);
  s->set_undoable(true);
  s->set_enabled(p.is_enabled);
  s->set_size(fixed_editor_width, s->get_height());
  return s;
}

// A slider showing `value` (its default when not finite) with `fallback`
// as the value a reset returns to.
slider* make_slider(const std::string& name, std::int32_t id, float value, float fallback, double lo, double hi) {
  const float shown_default = shown_value(fallback, 0.0f);
  auto* s = new slider(name, id, shown_value(value, shown_default), lo, hi);
  s->set_default_value(shown_default);
  return s;
}

void add_caption(widget& row, const std::string& caption) {
  auto* text = new label(std::string(), invalid_id);
  text->set_label(caption);
  text->set_label_alignment(0, 2);
  row.add_item(text);
  row.add_item(new line(fixed_editor_width, 1, 1.0f, false, invalid_id));
}

void add_swatch(widget& row, const auto_parameter& p, std::int32_t id, float r, float g, float b) {
  auto* swatch = new button("Color", id);
  swatch->set_skin_type(field_skin);
  swatch->set_enabled(p.is_enabled);
  const rgba colour{r, g, b, 1.0};
  swatch->set_colours(colour, colour);
  swatch->set_size(fixed_editor_width, swatch->get_height());
  row.add_item(swatch);
}

// A combo of fixed entries with one chosen by value: undo states, the
// parameter's enabled flag, the fixed editor width.
combo* choice_combo(const char* name, std::int32_t id, const auto_parameter& p,
                    std::initializer_list<std::pair<const char*, std::int32_t>> entries, std::int32_t chosen) {
  auto* choice = new combo(name, id);
  for (const auto& [text, value] : entries) choice->add_entry(text, value);
  choice->select_value(chosen);
  choice->set_undoable(true);
  choice->set_enabled(p.is_enabled);
  choice->set_size(fixed_editor_width, choice->get_height());
  return choice;
}

// The kind's "Param" slider (the colour's "Value"), left at the slider's
// own defaults apart from its width.
slider* param_slider(const char* name, std::int32_t id, float param) {
  auto* s = new slider(name, id, shown_value(param, 0.0f), 0.0, 10.0);
  s->set_size(fixed_editor_width, s->get_height());
  return s;
}

using interpolators::interpolation_kind;

bool has_param(interpolation_kind kind, bool with_fade) {
  return kind == interpolation_kind::strobe || kind == interpolation_kind::sinusoidal ||
         (with_fade && kind == interpolation_kind::fade_in_out);
}

// The three-component interpolations: the kind combo, "Param", the birth
// group and, unless the kind is a constant, the death group. The colour
// kind names its components R, G, B, calls its param slider "Value" and
// follows each group with a swatch of its colour.
void fill_interpolation3(auto_parameter_fill_tolvi_visitor& v, ulra::detail::float3_interpolation_parameter& p,
                         bool colour) {
  v.row = titled_row(p, invalid_id, fixed_row_width);
  const std::int32_t base = v.id_offset + p.id;
  const interpolators::float3_interpolator& in = p.interpolator;
  const interpolation_kind kind = in.interpolation;
  v.row->add_item(choice_combo("Interpolation", base, p,
                               {{"None", 1}, {"Random", 2}, {"Linear", 3}, {"Strobe", 4}, {"Sinusoidal", 5}},
                               static_cast<std::int32_t>(kind)));
  if (has_param(kind, false)) {
    slider* s = param_slider(colour ? "Value" : "Param", base + 1, in.param);
    if (colour) s->set_precision(2);
    v.row->add_item(s);
  }
  const char* names[3] = {colour ? "R" : "X", colour ? "G" : "Y", colour ? "B" : "Z"};
  auto add_group = [&](const std::array<float, 3>& values, std::int32_t first) {
    for (std::int32_t c = 0; c < 3; ++c)
      v.row->add_item(setup_slider(
          new slider(names[c], first + c, shown_value(values[c], 0.0f), p.min_value[c], p.max_value[c]), p));
    if (colour) add_swatch(*v.row, p, first + 3, values[0], values[1], values[2]);
  };
  add_caption(*v.row, kind == interpolation_kind::none     ? "Value"
                      : kind == interpolation_kind::random ? "Rand Min"
                                                           : "Birth");
  add_group(in.min, base + 2);
  if (kind == interpolation_kind::none) return;
  add_caption(*v.row, kind == interpolation_kind::random ? "Rand Max" : "Death");
  add_group(in.max, base + (colour ? 6 : 5));
}

template <std::size_t N>
void fill_vector(auto_parameter_fill_tolvi_visitor& v, ulra::detail::float_vector_parameter<N>& p) {
  v.row = titled_row(p, invalid_id, v.width);
  for (std::size_t k = 0; k < N; ++k) {
    slider* s = make_slider(p.labels[k], v.id_offset + p.id + static_cast<std::int32_t>(k), p.value[k],
                            p.default_value[k], p.min_value[k], p.max_value[k]);
    s->set_precision(2);
    s->set_undoable(p.auto_undo_redo);
    s->set_enabled(p.is_enabled);
    s->set_size(v.width - 16, s->get_height());
    v.row->add_item(s);
  }
}

}  // namespace

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_int& p) {
  row = titled_row(p, invalid_id, width);
  auto* field = new label(int_text(p.value), id_offset + p.id);
  field->set_tooltip(p.name);
  field->set_editable(true);
  field->set_validation_pattern(R"(\x2D?\d*)");
  field->set_size(width - 16, standard_height);
  field->set_skin_type(field_skin);
  field->set_enabled(p.is_enabled);
  row->add_item(field);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float& p) {
  row = titled_row(p, invalid_id, width);
  slider* s = make_slider(std::string(), id_offset + p.id, p.value, p.default_value, p.min_value, p.max_value);
  s->set_precision(p.precision);
  s->set_edit_precision(p.edit_precision);
  s->set_undoable(p.auto_undo_redo);
  s->set_enabled(p.is_enabled);
  s->set_size(width - 16, s->get_height());
  row->add_item(s);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float2& p) { fill_vector(*this, p); }
void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float3& p) { fill_vector(*this, p); }
void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float4& p) { fill_vector(*this, p); }

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_selection& p) {
  row = titled_row(p, invalid_id, width);
  auto* choice = new combo(p.name, id_offset + p.id);
  choice->set_enabled(p.is_enabled);
  choice->set_size(width - 16, standard_height);
  fill_selection_combo(*choice, p);
  row->add_item(choice);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_button& p) {
  row = plain_row();
  auto* press = new button(p.name, id_offset + p.id);
  press->set_visible(p.is_visible);
  press->set_enabled(p.is_enabled);
  press->set_size(width - 16, standard_height);
  row->add_item(press);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_bool& p) {
  row = plain_row();
  auto* flag = new toggle(p.name, id_offset + p.id, p.value);
  flag->set_undo(toggle_undo::state, p.auto_undo_redo);
  flag->set_visible(p.is_visible);
  flag->set_enabled(p.is_enabled);
  flag->set_size(width - 16, standard_height);
  row->add_item(flag);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_media_selection_popup& p) {
  row = plain_row();
  row->add_item(new button("Select Media", id_offset + p.id));
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_text& p) {
  row = titled_row(p, invalid_id, width);
  auto* field = new label(p.text, id_offset + p.id);
  field->set_tooltip(p.name);
  field->set_editable(true);
  field->set_text_mode(text_mode::plain);
  field->set_size(width - 16, standard_height);
  field->set_skin_type(field_skin);
  field->set_enabled(p.is_enabled);
  row->add_item(field);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_time& p) {
  row = titled_row(p, invalid_id, fixed_row_width);
  const std::int32_t base = id_offset + p.id;
  auto* field = new label(p.clock.get_time().to_timecode_string(), base);
  field->set_editable(true);
  field->set_text_mode(text_mode::timecode);
  field->set_size(fixed_editor_width, standard_height);
  field->set_skin_type(field_skin);
  field->set_enabled(p.is_enabled);
  row->add_item(field);
  const double speed = p.clock.speed();
  auto* play = new button(play_caption(speed), base + 1);
  play->set_size(fixed_editor_width, standard_height);
  row->add_item(play);
  auto* rate = new slider("Speed", base + 2, std::isfinite(speed) ? speed : 0.0, -5.0, 5.0);
  rate->set_size(fixed_editor_width, standard_height);
  row->add_item(rate);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_color_picker& p) {
  row = titled_row(p, invalid_id, fixed_row_width);
  const std::int32_t base = id_offset + p.id;
  const char* names[3] = {"R", "G", "B"};
  for (std::int32_t c = 0; c < 3; ++c)
    row->add_item(setup_slider(new slider(names[c], base + c, shown_value(p.color[c], 0.0f), 0.0, 1.0), p));
  add_swatch(*row, p, base + 3, p.color[0], p.color[1], p.color[2]);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float_interpolation& p) {
  row = titled_row(p, invalid_id, fixed_row_width);
  const std::int32_t base = id_offset + p.id;
  const interpolators::float_interpolator& in = p.interpolator;
  const interpolation_kind kind = in.interpolation;
  row->add_item(choice_combo("Interpolation", base, p,
                             {{"None", 1}, {"Random", 2}, {"Linear", 3}, {"Strobe", 4}, {"Sinusoidal", 5},
                              {"Fade In/Out", 6}},
                             static_cast<std::int32_t>(kind)));
  if (has_param(kind, true)) row->add_item(param_slider("Param", base + 1, in.param));
  const char* low = kind == interpolation_kind::none          ? "Value"
                    : kind == interpolation_kind::random      ? "Rand Min"
                    : kind == interpolation_kind::fade_in_out ? "Fade In %"
                                                              : "Birth";
  row->add_item(setup_slider(new slider(low, base + 2, shown_value(in.min, 0.0f), p.min_value, p.max_value), p));
  if (kind == interpolation_kind::none) return;
  const char* high = kind == interpolation_kind::random        ? "Rand Max"
                     : kind == interpolation_kind::fade_in_out ? "Fade Out %"
                                                               : "Death";
  row->add_item(setup_slider(new slider(high, base + 3, shown_value(in.max, 0.0f), p.min_value, p.max_value), p));
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_float3_interpolation& p) {
  fill_interpolation3(*this, p, false);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_color_interpolation& p) {
  fill_interpolation3(*this, p, true);
}

void auto_parameter_fill_tolvi_visitor::visit(auto_parameter_condition& p) {
  const std::int32_t base = id_offset + p.id;
  // The row's close button is the remove control, so the row carries its id.
  row = titled_row(p, base + 4, fixed_row_width);
  if (p.removable) row->set_closable(true, close_icon_skin);
  row->add_item(choice_combo("Conditional Property", base, p,
                             {{"Channel", 0}, {"Lifetime", 1}, {"Velocity", 2}, {"Input", 3}},
                             static_cast<std::int32_t>(p.property)));
  row->add_item(choice_combo("Statement Type", base + 1, p,
                             {{"Equal", 0}, {"Lower Than", 1}, {"Higher Than", 2}, {"Between", 3}},
                             static_cast<std::int32_t>(p.comparison)));
  const double top = p.property == condition_property::channel    ? 16.0
                     : p.property == condition_property::velocity ? 100.0
                                                                  : 1.0;
  if (p.property == condition_property::input) {
    add_caption(*row, "Input");
    row->add_item(setup_slider(new slider(std::string(), base + 5, shown_value(p.input_value, 0.0f), 0.0, 1.0), p));
  }
  const bool between = p.comparison == condition_comparison::between;
  add_caption(*row, between ? "Low Value" : "Value");
  row->add_item(setup_slider(new slider(std::string(), base + 2, shown_value(p.value, 0.0f), 0.0, top), p));
  if (!between) return;
  add_caption(*row, "High Value");
  row->add_item(setup_slider(new slider(std::string(), base + 3, shown_value(p.high_value, 0.0f), 0.0, top), p));
}

std::unique_ptr<widget> fill_tolvi(auto_parameter* p, std::int32_t id_offset, std::int32_t width) {
  if (!p) return nullptr;
  auto_parameter_fill_tolvi_visitor visitor(id_offset, width);
  p->accept(visitor);
  std::unique_ptr<widget> row = std::move(visitor.row);
  if (!row) return nullptr;
  row->set_minimizable(p->is_expandable);
  if (!p->is_expandable) row->expand();
  row->unlock_layout(true);
  return row;
}

std::unique_ptr<widget> fill_tolvi_widget(auto_parameter* p, std::int32_t id_offset) {
  if (!p) return nullptr;
  auto outer = std::make_unique<widget>(std::string(), invalid_id, true, false, true, ivec2{});
  outer->set_layout_direction(0);
  outer->add_item(fill_tolvi(p, id_offset, fixed_row_width).release());
  outer->set_visible(p->is_visible);
  return outer;
}

}  // namespace ulra::tolvi::auto_parameter_handler
