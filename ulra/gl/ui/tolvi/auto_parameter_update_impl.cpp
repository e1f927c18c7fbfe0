// Refreshing existing editor rows from their parameters. Nothing here
// raises an event: the editors' setters only change what they show.
//
// The refresh of a plain value allocates nothing once the row exists (the
// look-up walks the panel's index, numbers are formatted in place), so an
// owner may refresh every row every frame.

#include <algorithm>
#include <string>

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

void update_tolvi(auto_parameter* p, std::int32_t component, tolvi::container* container, std::int32_t id_offset,
                  const std::string& string_id) {
  if (!p || !container) return;
  const std::int32_t item_id = component + id_offset;
  item* editor = string_id.empty() ? container->find_item(item_id) : container->find_item(item_id, string_id);
  tolvi::container* row = editor ? editor->get_parent() : nullptr;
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
