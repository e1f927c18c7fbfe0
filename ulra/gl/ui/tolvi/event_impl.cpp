#include "ulra/gl/ui/tolvi/event.h"

namespace ulra::tolvi {

namespace {

std::unique_ptr<event> copy_of(const std::unique_ptr<event>& e) {
  return e ? std::make_unique<event>(*e) : nullptr;
}

}  // namespace

event::event(std::int32_t item_type, std::int32_t item_id)
    : type(item_type), id(item_id), value_type(static_cast<std::int32_t>(value_kind::real)) {}

event::event(std::int32_t item_type, std::int32_t item_id, std::int32_t value)
    : type(item_type),
      id(item_id),
      value_type(static_cast<std::int32_t>(value_kind::integer)),
      d_value(value),
      i_value(value) {}

event::event(std::int32_t item_type, std::int32_t item_id, double value)
    : type(item_type), id(item_id), value_type(static_cast<std::int32_t>(value_kind::real)), d_value(value) {}

event::event(std::int32_t item_type, std::int32_t item_id, bool value)
    : type(item_type),
      id(item_id),
      value_type(static_cast<std::int32_t>(value_kind::flag)),
      d_value(value ? 1.0 : 0.0),
      i_value(value ? 1 : 0),
      b_value(value) {}

event::event(const event& o)
    : type(o.type),
      event_type(o.event_type),
      event_name(o.event_name),
      id(o.id),
      string_id(o.string_id),
      caller_id(o.caller_id),
      caller_string_id(o.caller_string_id),
      value_type(o.value_type),
      d_value(o.d_value),
      i_value(o.i_value),
      b_value(o.b_value),
      s_value(o.s_value),
      l_value(o.l_value),
      l_value_ids(o.l_value_ids),
      external_trigger(o.external_trigger),
      cue_trigger(o.cue_trigger),
      remote_event(o.remote_event),
      need_remote_update(o.need_remote_update),
      a_data(o.a_data),
      b_data(o.b_data),
      c_data(o.c_data),
      d_data(o.d_data),
      s_data(o.s_data),
      mouse_state(o.mouse_state),
      key_modifiers_state(o.key_modifiers_state),
      network_event(o.network_event),
      undo_event(copy_of(o.undo_event)),
      redo_event(copy_of(o.redo_event)) {}

event& event::operator=(const event& o) {
  if (this == &o) return *this;
  // The source may be a sub-event of this record: copy it before the target's
  // own tree goes.
  event copy(o);
  undo_event.reset();
  redo_event.reset();
  *this = std::move(copy);
  return *this;
}

event& event::operator=(event&& o) noexcept {
  if (this == &o) return *this;
  // Take the source's tree first: when the source lies inside this record's
  // own tree, it is freed with that tree at the end, after every read of it.
  std::unique_ptr<event> undo = std::move(o.undo_event);
  std::unique_ptr<event> redo = std::move(o.redo_event);
  type = o.type;
  event_type = o.event_type;
  event_name = std::move(o.event_name);
  id = o.id;
  string_id = std::move(o.string_id);
  caller_id = o.caller_id;
  caller_string_id = std::move(o.caller_string_id);
  value_type = o.value_type;
  d_value = o.d_value;
  i_value = o.i_value;
  b_value = o.b_value;
  s_value = std::move(o.s_value);
  l_value = std::move(o.l_value);
  l_value_ids = std::move(o.l_value_ids);
  external_trigger = o.external_trigger;
  cue_trigger = o.cue_trigger;
  remote_event = o.remote_event;
  need_remote_update = o.need_remote_update;
  a_data = o.a_data;
  b_data = o.b_data;
  c_data = o.c_data;
  d_data = o.d_data;
  s_data = std::move(o.s_data);
  mouse_state = o.mouse_state;
  key_modifiers_state = o.key_modifiers_state;
  network_event = o.network_event;
  // The old tree goes undo first, then redo, as in the destructor.
  undo_event = std::move(undo);
  redo_event = std::move(redo);
  return *this;
}

event::~event() {
  undo_event.reset();
  redo_event.reset();
}

}  // namespace ulra::tolvi
