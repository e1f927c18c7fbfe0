#include "ulra/gl/ui/tolvi/auto_parameter_events.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::tolvi::auto_parameter_handler {
namespace {

// Refused and clamped events can come in a stream from a peer or a replayed
// cue list: one throttled report for all of them.
void report(const std::string& text) {
  static timing::report_throttle throttle;
  if (auto due = throttle.due()) log_error << text << due.note();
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
    report(describe(p) + ": the integer text '" + text + "' is beyond 32 bits; " + std::to_string(value) +
           " is kept.");
  return static_cast<std::int32_t>(value);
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

// --- entry ---

void tolvi_callback(auto_parameter* p, std::int32_t component, const event& e) {
  if (!p) return;
  auto_parameter_tolvi_callback_visitor visitor(component, e);
  p->accept(visitor);
}

// KINDS-PENDING: the kinds below arrive with the text, time, colour,
// interpolation and condition parameters.
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_media_selection_popup&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_color_interpolation&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_condition&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float3_interpolation&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_float_interpolation&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_color_picker&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_time&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_text&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_bool&) {}
void auto_parameter_tolvi_callback_visitor::visit(auto_parameter_button&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_media_selection_popup&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_color_interpolation&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_condition&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float3_interpolation&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_float_interpolation&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_color_picker&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_time&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_text&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_bool&) {}
void auto_parameter_tolvi_fill_event_data_visitor::visit(auto_parameter_button&) {}

}  // namespace ulra::tolvi::auto_parameter_handler
