#pragma once
// Parameter editor events: the way back from an editor row to its parameter,
// and the reverse record that lets a cue or a remote system replay a value.
//
// Id scheme: the row of a parameter p was built with an id offset chosen by
// its owner, and component k of p carries the item id offset + p.id + k. The
// owner subtracts its offset from an incoming event's id, finds the
// parameter whose ids cover the result (the "component", p.id + k) and calls
// `tolvi_callback`; the visitor recovers the offset as event id - component
// and uses it to reach the row's sibling items (sliders of a colour, swatch
// buttons, the media popup's combos) through the toolkit root.
//
// Values that cannot be held are refused, not clamped: a component outside
// the parameter's ids, a real that is not a finite 32-bit float (the editors'
// sliders never produce one; a peer or a damaged cue can), a play speed that
// is not finite. The parameter keeps its value and the refusal is reported
// through one throttled report. A typed integer beyond 32 bits is clamped to
// the 32-bit range and reported.
//
// Thread contract: UI thread only (the toolkit's). The time kind's clock
// takes its own lock.

#include <cstdint>
#include <string>

#include "ulra/auto_parameter.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::tolvi::auto_parameter_handler {

// Writes the value an editor event carries into the parameter that accepts
// the visitor; for the colour kinds also opens the colour picker and
// recolours the swatch buttons, for the media selection popup opens the
// popup. Only `ui_state` 2 is ever set, and only where the edit changes
// which sub-editors the row shows (interpolation kind, condition property or
// comparison).
class auto_parameter_tolvi_callback_visitor : public auto_parameter_visitor {
 public:
  // `component` is the parameter-space id of the editor that raised `e`
  // (the parameter's id + k). The visitor works on its own copy of `e`.
  auto_parameter_tolvi_callback_visitor(std::int32_t component, const event& e);

  void visit(auto_parameter_media_selection_popup& p) override;
  void visit(auto_parameter_color_interpolation& p) override;
  void visit(auto_parameter_condition& p) override;
  void visit(auto_parameter_float3_interpolation& p) override;
  void visit(auto_parameter_float_interpolation& p) override;
  void visit(auto_parameter_color_picker& p) override;
  void visit(auto_parameter_time& p) override;
  void visit(auto_parameter_text& p) override;
  void visit(auto_parameter_selection& p) override;
  void visit(auto_parameter_float4& p) override;
  void visit(auto_parameter_float3& p) override;
  void visit(auto_parameter_float2& p) override;
  void visit(auto_parameter_float& p) override;
  void visit(auto_parameter_int& p) override;
  void visit(auto_parameter_bool& p) override;
  void visit(auto_parameter_button& p) override;

 private:
  // k, or -1 (reported) when the component lies outside the parameter.
  std::int32_t component_of(const auto_parameter& p) const;
  // The item id of component j of `p`'s row: the offset the row was built
  // with (event id - component) + p.id + j; the invalid id when a hostile
  // event id puts it outside 32 bits.
  std::int32_t editor_id(const auto_parameter& p, std::int32_t j) const;

  std::int32_t component_;
  event event_;
};

// Writes a parameter's current value into the caller's event record, in the
// fields the callback visitor reads for the addressed component, so that
// replaying the record sets the same value. Fields it does not write stay as
// they were.
class auto_parameter_tolvi_fill_event_data_visitor : public auto_parameter_visitor {
 public:
  // `e` must outlive the visitor.
  auto_parameter_tolvi_fill_event_data_visitor(std::int32_t component, event& e) : component_(component), event_(&e) {}

  void visit(auto_parameter_media_selection_popup& p) override;
  void visit(auto_parameter_color_interpolation& p) override;
  void visit(auto_parameter_condition& p) override;
  void visit(auto_parameter_float3_interpolation& p) override;
  void visit(auto_parameter_float_interpolation& p) override;
  void visit(auto_parameter_color_picker& p) override;
  void visit(auto_parameter_time& p) override;
  void visit(auto_parameter_text& p) override;
  void visit(auto_parameter_selection& p) override;
  void visit(auto_parameter_float4& p) override;
  void visit(auto_parameter_float3& p) override;
  void visit(auto_parameter_float2& p) override;
  void visit(auto_parameter_float& p) override;
  void visit(auto_parameter_int& p) override;
  void visit(auto_parameter_bool& p) override;
  void visit(auto_parameter_button& p) override;

 private:
  std::int32_t component_of(const auto_parameter& p) const;

  std::int32_t component_;
  event* event_;
};

// Applies an editor event to a parameter through the callback visitor.
// Nothing for a null parameter (no copy of the event is made). The visit
// works on a copy, so nothing it writes reaches the caller's event.
void tolvi_callback(auto_parameter* p, std::int32_t component, const event& e);

// The one throttle of the refusal and clamp reports of both visitors
// (process-wide; tests reset it).
timing::report_throttle& event_report_throttle();

}  // namespace ulra::tolvi::auto_parameter_handler
