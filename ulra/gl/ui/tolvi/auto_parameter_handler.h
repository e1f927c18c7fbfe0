#pragma once
// The parameter handler: turns an owner's parameters (ulra/auto_parameter.h)
// into editor rows and keeps those rows showing the values.
//
// Id scheme: sub-editor k of a parameter p carries the item id
// `id_offset` + p.id + k (0 <= k < p.get_id_count()), so the owner maps an
// event back to (parameter, component) by subtracting its offset. Items that
// no event addresses (rows, captions, separator lines) carry `invalid_id`;
// the condition row carries `id_offset` + p.id + 4 because its close button
// is the condition's remove control.
//
// Building: `fill_tolvi` makes one row per call and hands it to the caller.
// A row reflects the parameter when it was built; a change of the set of
// sub-editors (`ui_state` 2) needs a new row. Refresh: `update_tolvi` finds
// the sub-editors of one component by id in the owner's panel and shows the
// parameter's value without raising events, then applies the parameter's
// visible and enabled flags to the row.
//
// A value that is not finite is never handed to a slider: it shows the
// component's default (0 when that is not finite either), so an operator's
// drag or a reset never sends a NaN back, and a refresh that runs every frame
// files no report.
//
// Thread contract: UI thread only, like every toolkit operation.

#include <cstdint>
#include <memory>
#include <string>

#include "ulra/auto_parameter.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::auto_parameter_handler {

// The toolkit's standard item height.
inline constexpr std::int32_t standard_height = 16;
// The width of the rows of the kinds that ignore the caller's width, and of
// `fill_tolvi_widget`'s rows.
inline constexpr std::int32_t fixed_row_width = 200;

// Builds the editor row of the visited parameter into `row`, its layout
// still locked so that the caller lays it out once (`fill_tolvi` does).
class auto_parameter_fill_tolvi_visitor : public auto_parameter_visitor {
 public:
  auto_parameter_fill_tolvi_visitor(std::int32_t offset, std::int32_t row_width)
      : id_offset(offset), width(row_width) {}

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

  std::int32_t id_offset;
  std::int32_t width;
  // The row of the last visit; the caller takes it.
  std::unique_ptr<widget> row;
};

// Shows one component of the visited parameter in the editors found in
// `container` (nothing when none is found).
class auto_parameter_update_tolvi_visitor : public auto_parameter_visitor {
 public:
  auto_parameter_update_tolvi_visitor(std::int32_t component_id, tolvi::container* panel, std::int32_t offset,
                                      std::string items_string_id)
      : component(component_id), container(panel), id_offset(offset), string_id(std::move(items_string_id)) {}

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

  // The parameter-space id of the component (the parameter's id + k).
  std::int32_t component;
  tolvi::container* container;
  std::int32_t id_offset;
  // The string id of the editor items; empty: found by id alone.
  std::string string_id;
};

// The row of `p` (null for a null parameter), its fold button shown when the
// parameter is expandable; a row that is not is expanded.
std::unique_ptr<widget> fill_tolvi(auto_parameter* p, std::int32_t id_offset, std::int32_t width);

// The row of `p` at `fixed_row_width`, inside an untitled vertical widget
// that is shown when the parameter is (null for a null parameter).
std::unique_ptr<widget> fill_tolvi_widget(auto_parameter* p, std::int32_t id_offset);

// Refreshes component `component` of `p` from `container` (nothing for a
// null parameter or container; nothing when no editor has the id), then
// gives the row holding that editor the parameter's enabled and visible
// flags.
void update_tolvi(auto_parameter* p, std::int32_t component, tolvi::container* container, std::int32_t id_offset,
                  const std::string& string_id);

// Refills the media popup's playlist combo (`media` false, sub-editor
// `offset` 1) or media combo (`media` true, offset 2), found through the
// root by the id `editor.id_offset` + p.id + `offset`: the placeholder with
// the value -1, the parameter's list, then the chosen entry by value and by
// text (none chosen when no entry has the chosen text). Nothing when the
// root holds no such combo.
void fill_media_combo(const auto_parameter_update_tolvi_visitor& editor, auto_parameter_media_selection_popup& p,
                      std::int32_t offset, bool media);

}  // namespace ulra::tolvi::auto_parameter_handler
