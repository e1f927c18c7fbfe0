#pragma once
// The "Parameters" panel of the output window: an owner of one parameter of
// each everyday kind (a float, an integer, a flag, a button, a position, a
// choice, a text, a colour, a fade curve and a clock) whose editor rows the
// parameter handler builds. It shows how any owner wires its parameters to
// the toolkit:
// - rows are built with the id offset `id_offset`, so component k of the
//   parameter with id p raises events with the id `id_offset` + p + k;
// - `on_event` maps such an event back to (parameter, component), lets the
//   handler write the value into the parameter and reacts to the change
//   (the "Reset" button puts "Brightness" back to its default, a change made
//   by the owner that the next `update` brings into the row);
// - `update`, once per frame, rebuilds the rows when a parameter asks for it
//   (a new fade kind changes its sliders), refreshes the rows whose
//   parameter asks for it (the running clock every frame), then clears the
//   requests.
// Every committed change is one log line such as "parameter Brightness 0.42"
// (a slider drag logs once, at its end).
//
// Lifetime: the panel becomes a top-level container of the toolkit root and
// is taken out of it again by the destructor, which must run before the root
// is destroyed. Thread contract: the UI thread.

#include <cstdint>
#include <memory>
#include <vector>

namespace ulra {
class auto_parameter;
}
namespace ulra::tolvi {
struct event;
class widget;
}  // namespace ulra::tolvi

namespace kaveli {

class demo_parameters {
 public:
  static constexpr std::int32_t id_offset = 7'000'000;
  // Event ids from `id_offset` up to this many after it belong to the panel.
  static constexpr std::int32_t id_range = 1000;
  static constexpr std::int32_t row_width = 220;

  // The parameter ids (first ids; multi-component kinds take the ids after).
  enum parameter_id : std::int32_t {
    brightness = 0,
    layer = 1,
    enabled = 2,
    reset = 3,
    position = 4,  // x, y, z: 4 to 6
    blend_mode = 7,
    caption = 8,
    tint = 9,  // r, g, b, "Color": 9 to 12
    fade = 13,  // kind, param, min, max: 13 to 16
    clock = 17,  // time, play/pause, speed: 17 to 19
  };

  demo_parameters(std::int32_t x, std::int32_t y);
  ~demo_parameters();
  demo_parameters(const demo_parameters&) = delete;
  demo_parameters& operator=(const demo_parameters&) = delete;

  // Once per frame before the draw.
  void update();
  // True when the event came from one of the panel's editors (then it has
  // been applied).
  bool on_event(const ulra::tolvi::event& e);

  ulra::tolvi::widget* panel() const { return panel_; }
  // The parameter whose ids cover `component` (a parameter-space id), or
  // null.
  ulra::auto_parameter* find(std::int32_t component) const;
  const std::vector<std::unique_ptr<ulra::auto_parameter>>& parameters() const { return parameters_; }
  // Rows rebuilt so far (for the tests).
  int rebuilds() const { return rebuilds_; }

 private:
  void rebuild();

  std::vector<std::unique_ptr<ulra::auto_parameter>> parameters_;
  ulra::tolvi::widget* panel_ = nullptr;  // owned by the root
  int rebuilds_ = 0;
};

// The bounded unattended run's part for this panel: with 9 frames or more,
// drags the "Brightness" slider 20 pixels to the right at two ninths of the
// way (before the other panel's pop-up opens) and then presses "Reset",
// through the root's pointer entries as the operator would.
void run_parameters_script(demo_parameters& parameters, int frame, int frames);

}  // namespace kaveli
