// Building the editor rows of the parameter kinds.
//
// Editors are made on the heap and handed to the row, which owns them. The
// row's layout is locked while it is filled, so a row of n editors lays out
// once instead of n times.

#include <cmath>
#include <string>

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

[[maybe_unused]] std::unique_ptr<widget> plain_row() {
  auto row = std::make_unique<widget>(std::string(), invalid_id, true, false, true, ivec2{});
  row->lock_layout();
  row->set_margin(0);
  return row;
}

// Sliders of the fixed-width rows: two decimals, undo states, the
// parameter's enabled flag.
[[maybe_unused]] slider* setup_slider(slider* s, const auto_parameter& p) {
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

[[maybe_unused]] void add_caption(widget& row, const std::string& caption) {
  auto* text = new label(std::string(), invalid_id);
  text->set_label(caption);
  text->set_label_alignment(0, 2);
  row.add_item(text);
  row.add_item(new line(fixed_editor_width, 1, 1.0f, false, invalid_id));
}

[[maybe_unused]] void add_swatch(widget& row, const auto_parameter& p, std::int32_t id, float r, float g, float b) {
  auto* swatch = new button("Color", id);
  swatch->set_skin_type(field_skin);
  swatch->set_enabled(p.is_enabled);
  const rgba colour{r, g, b, 1.0};
  swatch->set_colours(colour, colour);
  swatch->set_size(fixed_editor_width, swatch->get_height());
  row.add_item(swatch);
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
