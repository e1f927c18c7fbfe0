#pragma once
// A graph module with one parameter of every kind, at ids that leave no
// gap between kinds, recording the components its change handler is told
// about. Told about `structure_changing_component`, it adds the button
// "Extra" and reports a structure change, as modules with variable
// parameter lists do.

#include <cstdint>
#include <memory>
#include <vector>

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/graph/graph_module.h"

namespace ulra::graph::demo {

class demo_module : public graph_module {
 public:
  static constexpr std::int32_t bool_id = 0, button_id = 1, int_id = 2, float_id = 3, float2_id = 4, float3_id = 6,
                                float4_id = 9, selection_id = 13, text_id = 14, time_id = 15, colour_id = 18,
                                float_interp_id = 22, float3_interp_id = 26, colour_interp_id = 34,
                                condition_id = 44, media_id = 50, extra_id = 60;

  explicit demo_module(std::int32_t id) : graph_module(id, "Demo") {
    add<auto_parameter_bool>("Enabled", bool_id);
    add<auto_parameter_button>("Reset", button_id);
    add<auto_parameter_int>("Count", int_id);
    add<auto_parameter_float>("Gain", float_id);
    add<auto_parameter_float2>("Size", float2_id);
    add<auto_parameter_float3>("Position", float3_id);
    add<auto_parameter_float4>("Weights", float4_id);
    auto* mode = add<auto_parameter_selection>("Mode", selection_id);
    mode->items = {{0, "Off"}, {1, "On"}};
    mode->value = 0;
    mode->selected_name = "Off";
    add<auto_parameter_text>("Label", text_id);
    add<auto_parameter_time>("Time", time_id);
    add<auto_parameter_color_picker>("Tint", colour_id);
    add<auto_parameter_float_interpolation>("Size over life", float_interp_id)->interpolator.interpolation =
        interpolators::interpolation_kind::none;
    add<auto_parameter_float3_interpolation>("Velocity over life", float3_interp_id)->interpolator.interpolation =
        interpolators::interpolation_kind::linear;
    add<auto_parameter_color_interpolation>("Colour over life", colour_interp_id)->interpolator.interpolation =
        interpolators::interpolation_kind::linear;
    add<auto_parameter_condition>("Condition 0", condition_id);
    add<auto_parameter_media_selection_popup>("Media Selection", media_id)->string_id = "3 5";
  }

  void on_parameter_changed(std::int32_t component) override {
    changes.push_back(component);
    if (component != structure_changing_component) return;
    add<auto_parameter_button>("Extra", extra_id);
    structure_changed_ = true;
  }

  auto_parameter_bool* flag() const { return get<auto_parameter_bool>(bool_id); }
  auto_parameter_int* integer() const { return get<auto_parameter_int>(int_id); }
  auto_parameter_float3* float3() const { return get<auto_parameter_float3>(float3_id); }
  auto_parameter_selection* selection() const { return get<auto_parameter_selection>(selection_id); }
  auto_parameter_text* text() const { return get<auto_parameter_text>(text_id); }
  auto_parameter_color_picker* colour() const { return get<auto_parameter_color_picker>(colour_id); }
  auto_parameter_float_interpolation* float_interpolation() const {
    return get<auto_parameter_float_interpolation>(float_interp_id);
  }

  std::vector<std::int32_t> changes;
  std::int32_t structure_changing_component = -1;

 private:
  template <class Kind>
  Kind* add(const char* name, std::int32_t id) {
    auto p = std::make_unique<Kind>();
    p->name = name;
    p->id = id;
    Kind* raw = p.get();
    add_auto_parameter(std::move(p));
    return raw;
  }
  template <class Kind>
  Kind* get(std::int32_t id) const {
    return static_cast<Kind*>(get_auto_parameter(id));
  }
};

}  // namespace ulra::graph::demo
