#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_events.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_stream.h"

namespace ulra::tolvi::auto_parameter_handler {
namespace {

// Refused and clamped events can come in a stream from a peer or a replayed
// cue list: one throttled report for all of them.
void report(const std::string& text) {
  if (auto due = event_report_throttle().due()) log_error << text << due.note();
}

std::string describe(const auto_parameter& p) {
  return "Editor event for parameter '" + p.name + "' (id " + std::to_string(p.id) + ")";
}

// The parameter's component k for a parameter-space id, or -1 when the id is
// not one of the parameter's (reported).
std::int32_t component_in(const auto_parameter& p, std::int32_t component) {
  const std::int64_t k = static_cast<std::int64_t>(component) - p.id;
  if (k >= 0 && k < p.get_id_count()) return static_cast<std::int32_t>(k);
  report(describe(p) + " refused: id " + std::to_string(component) + " is not one of its " +
         std::to_string(p.get_id_count()) + ".");
  return -1;
}

// A real narrowed to a float field; a value that is not a finite float
// leaves the field and is reported.
bool store_float(const auto_parameter& p, double d, float& field) {
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    report(describe(p) + " refused: " + std::to_string(d) + " is not a finite 32-bit float.");
    return false;
  }
  field = static_cast<float>(d);
  return true;
}

// The integer a typed text begins with: leading white space, one optional
// sign, then decimal digits; 0 when no digit follows. Beyond 32 bits it is
// clamped to the 32-bit range and reported.
std::int32_t leading_integer(const auto_parameter& p, const std::string& text) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t magnitude = 0;
  bool clamped = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Past the 32-bit range the rest of the digits cannot bring it back.
    if (magnitude > hi + 1) {
      clamped = true;
      magnitude = hi + 1;
    }
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > hi || value < lo) clamped = true;
  value = value > hi ? hi : (value < lo ? lo : value);
  if (clamped)
    report(describe(p) + ": the integer text '" + text + "' is beyond 32 bits; " + std::to_string(value) + " is kept.");
  return static_cast<std::int32_t>(value);
}

// Three reals narrowed together: all or none.
bool store_floats(const auto_parameter& p, double a, double b, double c, std::array<float, 3>& field) {
  std::array<float, 3> v{};
  if (!store_float(p, a, v[0]) || !store_float(p, b, v[1]) || !store_float(p, c, v[2])) return false;
  field = v;
  return true;
}

// An interpolation kind the particle system knows, or refused.
bool store_kind(const auto_parameter& p, std::int32_t number, interpolators::interpolation_kind& field) {
  if (!interpolators::is_interpolation_kind(number)) {
    report(describe(p) + " refused: " + std::to_string(number) + " is no interpolation kind.");
    return false;
  }
  field = static_cast<interpolators::interpolation_kind>(number);
  return true;
}

rgba opaque(const std::array<float, 3>& c) {
  return {c[0], c[1], c[2], 1.0};
}

// The sliders of a colour's r, g and b show a colour that came from the
// colour picker; out-of-range values stay.
void show_on_sliders(const std::array<std::int32_t, 3>& ids, const std::string& string_id,
                     const std::array<float, 3>& c) {
  tolvi_interface* root = tolvi_interface::instance();
  for (std::size_t i = 0; i < 3; ++i) {
    item* found = root->get_item_by_name(ids[i], string_id, static_cast<std::int32_t>(item_type::slider));
    if (found) static_cast<slider*>(found)->set_value(c[i], true);
  }
}

// The swatch button of a colour takes the colour (both of its colours).
void recolour_swatch(std::int32_t id, const std::string& string_id, const std::array<float, 3>& c) {
  item* swatch =
      tolvi_interface::instance()->get_item_by_name(id, string_id, static_cast<std::int32_t>(item_type::button));
  if (swatch) swatch->set_colours(opaque(c), opaque(c));
}

// Opens the root's one colour picker on a colour; the picker's events come
// back to `target` with the event's string id.
void open_colour_picker(const std::string& title, const std::array<float, 3>& c, std::int32_t target,
                        const std::string& string_id) {
  tolvi_interface::instance()->show_colour_picker(title, opaque(c), target, string_id, invalid_id, std::string());
}

// A frame of the media popup: untitled, fixed, without an id or margins.
widget* popup_frame() {
  auto* w = new widget(std::string(), invalid_id, true, false, true, ivec2{0, 0});
  w->set_margin(0);
  return w;
}

// One line of the media popup: a caption, then the combo of component k.
widget* popup_line(const char* caption, const char* combo_name, std::int32_t id, const std::string& string_id) {
  widget* line = popup_frame();
  line->set_layout_direction(1);
  line->add_item(new combo(combo_name, id));
  // Plain items take a string id only through their container: give it to
  // the combo, then take it back from the line before the caption joins.
  line->set_str_id(string_id, true, true);
  line->set_str_id(std::string(), false, true);
  line->insert_item(0, new label(caption, invalid_id));
  return line;
}

// The playlist and media choice, shown at the pointer without blocking, with
// the ids of the playlist combo, the media combo and the confirming answer.
// Its combos start empty: the owner refills them from the parameter's lists.
void open_media_popup(const auto_parameter_media_selection_popup& p, const std::array<std::int32_t, 3>& ids) {
  widget* content = popup_frame();
  content->add_item(popup_line("Playlist: ", "Select Playlist", ids[0], p.string_id));
  content->add_item(popup_line("Media:  ", "Select Media", ids[1], p.string_id));
  event ok;
  ok.id = ids[2];
  ok.string_id = p.string_id;
  ok.event_type = static_cast<std::int32_t>(event_kind::activated);
  event cancel;
  cancel.id = invalid_id;
  tolvi_interface* root = tolvi_interface::instance();
  root->show_message_box(new message_box("Media Selection", std::string(), invalid_id, root->get_mouse_position(),
                                         false, {"Ok", 1, ok, 13}, {"Cancel", 0, cancel, 27}, content));
}

template <std::size_t N>
void set_vector_component(detail::float_vector_parameter<N>& p, std::int32_t k, double d) {
  store_float(p, d, p.value[static_cast<std::size_t>(k)]);
}

}  // namespace

// --- callback visitor ---

auto_parameter_tolvi_callback_visitor::auto_parameter_tolvi_callback_visitor(std::int32_t component, const event& e)
    : component_(component), event_(e) {}

std::int32_t auto_parameter_tolvi_callback_visitor::component_of(const auto_parameter& p) const {
  return component_in(p, component_);
}

std::int32_t auto_parameter_tolvi_callback_visitor::editor_id(const auto_parameter& p, std::int32_t j) const {
  const std::int64_t id = static_cast<std::int64_t>(event_.id) - component_ + p.id + j;
  if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) return invalid_id;
  return static_cast<std::int32_t>(id);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_int& p) {
  if (component_of(p) < 0) return;
  p.value = leading_integer(p, event_.s_value);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float& p) {
  if (component_of(p) < 0) return;
  store_float(p, event_.d_value, p.value);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float2& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) set_vector_component(p, k, event_.d_value);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float3& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) set_vector_component(p, k, event_.d_value);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float4& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) set_vector_component(p, k, event_.d_value);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_selection& p) {
  if (component_of(p) < 0) return;
  p.value = event_.i_value;
  p.selected_name = event_.s_value;
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_button& p) {
  // The owner's change handler reacts to the press; a misrouted one is
  // still reported.
  component_of(p);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_bool& p) {
  if (component_of(p) < 0) return;
  p.value = event_.b_value;
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_text& p) {
  if (component_of(p) < 0) return;
  p.text = event_.s_value;
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_time& p) {
  switch (component_of(p)) {
    case 0: {
      // A typed time before the start of the show ("-" from 0) starts it.
      timing::time typed;
      if (parse_timecode(event_.s_value, timing::time(0.0), typed))
        p.clock.seek(typed.microseconds() < 0.0 ? timing::time(0.0) : typed);
      break;
    }
    case 1: {
      // The toggle's own state is not trusted locally: the clock decides. A
      // peer's event carries the decision it took.
      const bool pause = event_.network_event ? event_.b_value : p.clock.is_running();
      p.clock.set_speed(pause ? 0.0 : 1.0);
      break;
    }
    case 2:
      if (std::isfinite(event_.d_value)) {
        p.clock.set_speed(event_.d_value);
      } else {
        report(describe(p) + " refused: the speed " + std::to_string(event_.d_value) + " is not finite.");
      }
      break;
    default:
      break;
  }
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_color_picker& p) {
  const std::int32_t k = component_of(p);
  if (k < 0) return;
  switch (k) {
    case 0:
      if (event_.type == static_cast<std::int32_t>(item_type::slider)) {
        store_float(p, event_.d_value, p.color[0]);
      } else if (event_.type == static_cast<std::int32_t>(item_type::color_picker) &&
                 store_floats(p, event_.a_data, event_.b_data, event_.c_data, p.color)) {
        show_on_sliders({editor_id(p, 0), editor_id(p, 1), editor_id(p, 2)}, event_.string_id, p.color);
      }
      break;
    case 1:
    case 2:
      store_float(p, event_.d_value, p.color[static_cast<std::size_t>(k)]);
      break;
    default:
      open_colour_picker(p.name, p.color, editor_id(p, 0), event_.string_id);
      break;
  }
  recolour_swatch(editor_id(p, 3), event_.string_id, p.color);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float_interpolation& p) {
  interpolators::float_interpolator& v = p.interpolator;
  switch (component_of(p)) {
    case 0:
      if (store_kind(p, event_.i_value, v.interpolation)) p.ui_state = auto_parameter::ui_state_rebuild;
      break;
    case 1:
      store_float(p, event_.d_value, v.param);
      break;
    case 2:
      store_float(p, event_.d_value, v.min);
      break;
    case 3:
      store_float(p, event_.d_value, v.max);
      break;
    default:
      break;
  }
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float3_interpolation& p) {
  interpolators::float3_interpolator& v = p.interpolator;
  const std::int32_t k = component_of(p);
  if (k == 0) {
    if (store_kind(p, event_.i_value, v.interpolation)) p.ui_state = auto_parameter::ui_state_rebuild;
  } else if (k == 1) {
    store_float(p, event_.d_value, v.param);
  } else if (k >= 2 && k <= 4) {
    store_float(p, event_.d_value, v.min[static_cast<std::size_t>(k - 2)]);
  } else if (k >= 5) {
    store_float(p, event_.d_value, v.max[static_cast<std::size_t>(k - 5)]);
  }
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_color_interpolation& p) {
  interpolators::float3_interpolator& v = p.interpolator;
  const std::int32_t k = component_of(p);
  if (k < 0) return;
  // Components 2 to 5 edit `min`, 6 to 9 `max`: r (or the whole colour from
  // the picker), g, b, then the swatch that opens the picker.
  const auto edit_colour = [&](std::int32_t c, std::array<float, 3>& colour, const char* title, std::int32_t first) {
    if (c == 0) {
      if (event_.type == static_cast<std::int32_t>(item_type::slider))
        store_float(p, event_.d_value, colour[0]);
      else if (event_.type == static_cast<std::int32_t>(item_type::color_picker))
        store_floats(p, event_.a_data, event_.b_data, event_.c_data, colour);
    } else if (c < 3) {
      store_float(p, event_.d_value, colour[static_cast<std::size_t>(c)]);
    } else {
      open_colour_picker(title, colour, first, event_.string_id);
    }
  };
  if (k == 0) {
    if (store_kind(p, event_.i_value, v.interpolation)) p.ui_state = auto_parameter::ui_state_rebuild;
  } else if (k == 1) {
    store_float(p, event_.d_value, v.param);
  } else if (k <= 5) {
    edit_colour(k - 2, v.min, "Min Color", editor_id(p, 2));
  } else {
    edit_colour(k - 6, v.max, "Max Color", editor_id(p, 6));
  }
  recolour_swatch(editor_id(p, 5), event_.string_id, v.min);
  recolour_swatch(editor_id(p, 9), event_.string_id, v.max);
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_condition& p) {
  switch (component_of(p)) {
    case 0:
      p.property = static_cast<condition_property>(event_.i_value);
      p.ui_state = auto_parameter::ui_state_rebuild;
      break;
    case 1:
      p.comparison = static_cast<condition_comparison>(event_.i_value);
      p.ui_state = auto_parameter::ui_state_rebuild;
      break;
    case 2:
      store_float(p, event_.d_value, p.value);
      break;
    case 3:
      store_float(p, event_.d_value, p.high_value);
      break;
    case 4:
      // Only the row's close button removes; other events at its id do not.
      if (event_.kind() == event_kind::closed) p.remove_requested = true;
      break;
    case 5:
      store_float(p, event_.d_value, p.input_value);
      break;
    default:
      break;
  }
}

void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_media_selection_popup& p) {
  switch (component_of(p)) {
    case 0:
      // A press replayed from another system opens nothing here.
      if (!event_.network_event) open_media_popup(p, {editor_id(p, 1), editor_id(p, 2), editor_id(p, 3)});
      break;
    case 1:
      p.choose_playlist(event_.i_value, event_.s_value);
      break;
    case 2:
      p.choose_media(event_.i_value, event_.s_value);
      break;
    default:
      break;
  }
}

// --- event-data visitor ---

std::int32_t auto_parameter_tolvi_fill_event_data_visitor::component_of(const auto_parameter& p) const {
  return component_in(p, component_);
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_int& p) {
  if (component_of(p) < 0) return;
  event_->s_value = std::to_string(p.value);
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float& p) {
  if (component_of(p) < 0) return;
  event_->d_value = p.value;
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float2& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) event_->d_value = p.value[static_cast<std::size_t>(k)];
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float3& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) event_->d_value = p.value[static_cast<std::size_t>(k)];
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float4& p) {
  const std::int32_t k = component_of(p);
  if (k >= 0) event_->d_value = p.value[static_cast<std::size_t>(k)];
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_selection& p) {
  if (component_of(p) < 0) return;
  event_->i_value = p.value;
  event_->s_value = p.selected_name;
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_button& p) {
  component_of(p);
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_bool& p) {
  if (component_of(p) < 0) return;
  event_->b_value = p.value;
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_text& p) {
  if (component_of(p) < 0) return;
  event_->s_value = p.text;
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_time& p) {
  // The play/pause toggle (1) carries nothing: replaying it toggles.
  const std::int32_t k = component_of(p);
  if (k == 0) event_->s_value = p.clock.get_time().to_timecode_string();
  if (k == 2) event_->d_value = p.clock.speed();
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_color_picker& p) {
  const std::int32_t k = component_of(p);
  if (k < 0) return;
  if (k < 3) event_->d_value = p.color[static_cast<std::size_t>(k)];
  event_->a_data = p.color[0];
  event_->b_data = p.color[1];
  event_->c_data = p.color[2];
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float_interpolation& p) {
  const interpolators::float_interpolator& v = p.interpolator;
  switch (component_of(p)) {
    case 0:
      event_->i_value = static_cast<std::int32_t>(v.interpolation);
      break;
    case 1:
      event_->d_value = v.param;
      break;
    case 2:
      event_->d_value = v.min;
      break;
    case 3:
      event_->d_value = v.max;
      break;
    default:
      break;
  }
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float3_interpolation& p) {
  const interpolators::float3_interpolator& v = p.interpolator;
  const std::int32_t k = component_of(p);
  if (k == 0)
    event_->i_value = static_cast<std::int32_t>(v.interpolation);
  else if (k == 1)
    event_->d_value = v.param;
  else if (k >= 2 && k <= 4)
    event_->d_value = v.min[static_cast<std::size_t>(k - 2)];
  else if (k >= 5)
    event_->d_value = v.max[static_cast<std::size_t>(k - 5)];
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_color_interpolation& p) {
  const interpolators::float3_interpolator& v = p.interpolator;
  const std::int32_t k = component_of(p);
  // The swatches (5 and 9) carry nothing: replaying them opens the picker.
  const auto fill_colour = [&](std::int32_t c, const std::array<float, 3>& colour) {
    if (c >= 3) return;
    event_->d_value = colour[static_cast<std::size_t>(c)];
    if (c == 0) {
      event_->a_data = colour[0];
      event_->b_data = colour[1];
      event_->c_data = colour[2];
    }
  };
  if (k == 0)
    event_->i_value = static_cast<std::int32_t>(v.interpolation);
  else if (k == 1)
    event_->d_value = v.param;
  else if (k >= 2 && k <= 5)
    fill_colour(k - 2, v.min);
  else if (k >= 6)
    fill_colour(k - 6, v.max);
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_condition& p) {
  switch (component_of(p)) {
    case 0:
      event_->i_value = static_cast<std::int32_t>(p.property);
      break;
    case 1:
      event_->i_value = static_cast<std::int32_t>(p.comparison);
      break;
    case 2:
      event_->d_value = p.value;
      break;
    case 3:
      event_->d_value = p.high_value;
      break;
    case 5:
      event_->d_value = p.input_value;
      break;
    default:
      break;
  }
}

void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_media_selection_popup& p) {
  const std::int32_t k = component_of(p);
  if (k == 1) {
    event_->i_value = p.playlist_value;
    event_->s_value = p.selected_playlist;
  } else if (k == 2) {
    event_->i_value = p.media_value;
    event_->s_value = p.selected_media;
  }
}

// --- entry ---

timing::report_throttle& event_report_throttle() {
  static timing::report_throttle throttle;
  return throttle;
}

void tolvi_callback(auto_parameter* p, std::int32_t component, const event& e) {
  if (!p) return;
  auto_parameter_tolvi_callback_visitor visitor(component, e);
  p->accept(visitor);
}

}  // namespace ulra::tolvi::auto_parameter_handler
