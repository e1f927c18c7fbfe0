// Refreshing existing editor rows from their parameters. Nothing here
// raises an event: the editors' setters only change what they show.
//
// The refresh of a plain value allocates nothing once the row exists (the
// look-up walks the panel's index, numbers are formatted in place), so an
// owner may refresh every row every frame.

#include <algorithm>
#include <cmath>
#include <string>

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler_impl.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi::auto_parameter_handler {

namespace {

using detail::fill_selection_combo;
using detail::int_text;
using detail::play_caption;
using detail::shown_value;

// The editor of that kind with the item id, or null.
template <class T>
T* find_editor(const auto_parameter_update_tolvi_visitor& v, std::int32_t item_id, item_type type) {
  if (!v.container) return nullptr;
  const auto code = static_cast<std::int32_t>(type);
  item* it = v.string_id.empty() ? v.container->find_item(item_id, code)
                                 : v.container->find_item(item_id, v.string_id, code);
  // A container whose own id matches is returned whatever its type.
  if (!it || it->get_type() != code) return nullptr;
  return static_cast<T*>(it);
}

// The slider of sub-editor k shows `value` (its fallback when not finite),
// out of range allowed.
void set_slider(const auto_parameter_update_tolvi_visitor& v, const auto_parameter& p, std::int32_t k, float value,
                float fallback) {
  if (slider* s = find_editor<slider>(v, v.id_offset + p.id + k, item_type::slider))
    s->set_value(shown_value(value, shown_value(fallback, 0.0f)), true);
}

template <std::size_t N>
void update_vector(const auto_parameter_update_tolvi_visitor& v, ulra::detail::float_vector_parameter<N>& p) {
  const std::int32_t k = v.component - p.id;
  const auto last = static_cast<std::int32_t>(N) - 1;
  if (k == 0) {
    for (std::int32_t i = 0; i <= last; ++i) set_slider(v, p, i, p.value[i], p.default_value[i]);
    return;
  }
  // Sub-editors past the first middle ones all stand for the last component.
  const std::int32_t c = k >= 1 && k < last ? k : last;
  if (slider* s = find_editor<slider>(v, v.component + v.id_offset, item_type::slider))
    s->set_value(shown_value(p.value[c], shown_value(p.default_value[c], 0.0f)), true);
}

}  // namespace

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_int& p) {
  if (label* field = find_editor<label>(*this, component + id_offset, item_type::label))
    field->set_label(int_text(p.value));
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float& p) {
  slider* s = find_editor<slider>(*this, component + id_offset, item_type::slider);
  if (!s) return;
  s->set_value(shown_value(p.value, shown_value(p.default_value, 0.0f)), true);
  s->set_min(p.min_value);
  s->set_max(p.max_value);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float2& p) { update_vector(*this, p); }
void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float3& p) { update_vector(*this, p); }
void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float4& p) { update_vector(*this, p); }

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_selection& p) {
  if (combo* choice = find_editor<combo>(*this, component + id_offset, item_type::combo))
    fill_selection_combo(*choice, p);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_button&) {}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_bool& p) {
  if (toggle* flag = find_editor<toggle>(*this, component + id_offset, item_type::toggle)) flag->set_state(p.value);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_text& p) {
  if (label* field = find_editor<label>(*this, component + id_offset, item_type::label)) field->set_label(p.text);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_time& p) {
  switch (component - p.id) {
    case 0:
      if (label* field = find_editor<label>(*this, component + id_offset, item_type::label))
        field->set_label(p.clock.get_time().to_timecode_string());
      break;
    case 1:
      if (button* play = find_editor<button>(*this, component + id_offset, item_type::button))
        play->set_label(play_caption(p.clock.speed()));
      break;
    case 2:
      if (slider* rate = find_editor<slider>(*this, component + id_offset, item_type::slider)) {
        const double speed = p.clock.speed();
        rate->set_value(std::isfinite(speed) ? speed : 0.0, true);
      }
      break;
    default:
      break;
  }
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_color_picker& p) {
  const std::int32_t k = component - p.id;
  if (k >= 0 && k < 3) set_slider(*this, p, k, p.color[static_cast<std::size_t>(k)], 0.0f);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float_interpolation& p) {
  const std::int32_t k = component - p.id;
  const interpolators::float_interpolator& in = p.interpolator;
  if (k == 0) {
    if (combo* choice = find_editor<combo>(*this, component + id_offset, item_type::combo))
      choice->select_value(static_cast<std::int32_t>(in.interpolation));
  } else if (k == 1) {
    set_slider(*this, p, k, in.param, 0.0f);
  } else if (k == 2) {
    set_slider(*this, p, k, in.min, 0.0f);
  } else if (k == 3) {
    set_slider(*this, p, k, in.max, 0.0f);
  }
}

namespace {

// Sub-editors of the three-component interpolations: the kind combo (0),
// param (1), `min` from `first_min`, `max` from `first_max`; the colour
// kind's swatches show nothing to refresh.
void update_interpolation3(const auto_parameter_update_tolvi_visitor& v,
                           ulra::detail::float3_interpolation_parameter& p, std::int32_t first_max) {
  const std::int32_t k = v.component - p.id;
  const interpolators::float3_interpolator& in = p.interpolator;
  if (k == 0) {
    if (combo* choice = find_editor<combo>(v, v.component + v.id_offset, item_type::combo))
      choice->select_value(static_cast<std::int32_t>(in.interpolation));
  } else if (k == 1) {
    set_slider(v, p, k, in.param, 0.0f);
  } else if (k >= 2 && k < 5) {
    set_slider(v, p, k, in.min[static_cast<std::size_t>(k - 2)], 0.0f);
  } else if (k >= first_max && k < first_max + 3) {
    set_slider(v, p, k, in.max[static_cast<std::size_t>(k - first_max)], 0.0f);
  }
}

}  // namespace

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_float3_interpolation& p) {
  update_interpolation3(*this, p, 5);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_color_interpolation& p) {
  update_interpolation3(*this, p, 6);
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_condition& p) {
  switch (component - p.id) {
    case 0:
      if (combo* choice = find_editor<combo>(*this, component + id_offset, item_type::combo))
        choice->select_value(static_cast<std::int32_t>(p.property));
      break;
    case 1:
      if (combo* choice = find_editor<combo>(*this, component + id_offset, item_type::combo))
        choice->select_value(static_cast<std::int32_t>(p.comparison));
      break;
    case 2:
      set_slider(*this, p, 2, p.value, 0.0f);
      break;
    case 3:
      set_slider(*this, p, 3, p.high_value, 0.0f);
      break;
    case 5:
      set_slider(*this, p, 5, p.input_value, 0.0f);
      break;
    default:
      break;
  }
}

void auto_parameter_update_tolvi_visitor::visit(auto_parameter_media_selection_popup& p) {
  fill_media_combo(*this, p, 1, false);
  fill_media_combo(*this, p, 2, true);
}

void fill_media_combo(const auto_parameter_update_tolvi_visitor& editor, auto_parameter_media_selection_popup& p,
                      std::int32_t offset, bool media) {
  constexpr auto combo_code = static_cast<std::int32_t>(item_type::combo);
  item* found = tolvi_interface::instance()->get_item(editor.id_offset + p.id + offset, combo_code);
  if (!found || found->get_type() != combo_code) return;
  auto& choice = static_cast<combo&>(*found);
  choice.clear();
  choice.set_item_str_id(p.string_id);
  choice.add_entry(media ? auto_parameter_media_selection_popup::no_media_text
                         : auto_parameter_media_selection_popup::no_playlist_text,
                   -1);
  for (const selection_item& entry : media ? p.media_items : p.playlist_items)
    choice.add_entry(entry.name, entry.value);
  choice.select_value(media ? p.media_value : p.playlist_value);
  choice.select_text(media ? p.selected_media : p.selected_playlist);
}

void update_tolvi(auto_parameter* p, std::int32_t component, tolvi::container* container, std::int32_t id_offset,
                  const std::string& string_id) {
  if (!p || !container) return;
  const std::int32_t item_id = component + id_offset;
  item* editor = string_id.empty() ? container->find_item(item_id) : container->find_item(item_id, string_id);
  // The condition's remove control is its row itself (the row carries that
  // component's id): the flags go to the row, never to the panel above it.
  tolvi::container* row = nullptr;
  if (editor) row = editor->get_base_type() == 2 ? static_cast<tolvi::container*>(editor) : editor->get_parent();
  // Every editor of a row has a fixed size, so new values never move the
  // row's items: the relayout that each changed text would ask of the row
  // (and through it of the whole panel) is skipped.
  const bool row_was_locked = row && row->is_layout_locked();
  if (row) row->lock_layout();
  auto_parameter_update_tolvi_visitor visitor(component, container, id_offset, string_id);
  p->accept(visitor);
  if (!row) return;
  if (!row_was_locked) row->unlock_layout(false);
  row->set_enabled(p->is_enabled);
  row->set_children_enabled(p->is_enabled);
  row->set_visible(p->is_visible);
}

}  // namespace ulra::tolvi::auto_parameter_handler
