#include "demo_parameters.h"

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"
#include "ulra/auto_parameter/numeric.h"
#include "ulra/gl/ui/tolvi/auto_parameter_events.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_stream.h"
#include "ulra/timing/time.h"

namespace kaveli {

namespace {

using namespace ulra;
using namespace ulra::tolvi;
namespace handler = ulra::tolvi::auto_parameter_handler;

constexpr std::int32_t panel_id = 120'400'000;

}  // namespace

demo_parameters::demo_parameters(std::int32_t x, std::int32_t y) {
  parameters_.push_back(std::make_unique<auto_parameter_float>("Brightness", brightness, 0.8f, 0.0f, 1.0f));
  parameters_.push_back(std::make_unique<auto_parameter_int>("Layer", layer, 3, 0, 16));
  parameters_.push_back(std::make_unique<auto_parameter_bool>("Enabled", enabled, true));
  parameters_.push_back(std::make_unique<auto_parameter_button>("Reset", reset));
  parameters_.push_back(std::make_unique<auto_parameter_float3>("Position", position, 0.0f, 1.5f, -2.0f, -10.0f,
                                                                -10.0f, -10.0f, 10.0f, 10.0f, 10.0f, "X", "Y", "Z"));
  parameters_.push_back(std::make_unique<auto_parameter_selection>(
      "Blend Mode", blend_mode, std::vector<selection_item>{{0, "Normal"}, {1, "Add"}, {2, "Multiply"}}, 0));
  parameters_.push_back(std::make_unique<auto_parameter_text>("Caption", caption, "Kaveli"));
  parameters_.push_back(std::make_unique<auto_parameter_color_picker>("Tint", tint, 1.0f, 0.5f, 0.2f));
  parameters_.push_back(
      std::make_unique<auto_parameter_float_interpolation>("Fade", fade, interpolators::float_interpolator{}, 0.0f, 1.0f));
  auto time = std::make_unique<auto_parameter_time>("Clock", clock);
  // The clock starts paused at zero; its "Play" button starts it.
  time->clock.set_speed(0.0);
  time->clock.seek(ulra::timing::time(0, 0, 0, 0));
  parameters_.push_back(std::move(time));

  panel_ = new widget("Parameters", panel_id, true, true, false);
  panel_->set_closable(false, 12);
  panel_->set_margin(6);
  panel_->set_item_spacing(2);
  rebuild();
  tolvi_interface::instance()->add_container(panel_);
  panel_->set_position(x, y);
}

demo_parameters::~demo_parameters() { tolvi_interface::instance()->remove_container(panel_, true); }

void demo_parameters::rebuild() {
  ++rebuilds_;
  panel_->lock_layout();
  panel_->clear(false);
  for (const auto& p : parameters_)
    if (std::unique_ptr<widget> row = handler::fill_tolvi(p.get(), id_offset, row_width)) panel_->add_item(row.release());
  panel_->unlock_layout(true);
}

void demo_parameters::update() {
  bool rebuild_rows = false;
  for (const auto& p : parameters_) rebuild_rows = rebuild_rows || p->needs_rebuild();
  if (rebuild_rows) {
    rebuild();
  } else {
    for (const auto& p : parameters_)
      if (p->needs_refresh()) handler::update_tolvi(p.get(), p->get_id(), panel_, id_offset, {});
  }
  for (const auto& p : parameters_) p->ui_state = auto_parameter::ui_state_none;
}

auto_parameter* demo_parameters::find(std::int32_t component) const {
  auto_parameter* found = nullptr;
  for (const auto& p : parameters_)
    if (component >= p->get_id() && component < p->get_id() + p->get_id_count()) found = p.get();
  return found;
}

bool demo_parameters::on_event(const event& e) {
  if (e.id < id_offset || e.id >= id_offset + id_range) return false;
  const std::int32_t component = e.id - id_offset;
  auto_parameter* p = find(component);
  if (!p) return true;  // an id of the panel's range that no parameter holds
  handler::tolvi_callback(p, component, e);
  // The owner's reactions to a change.
  if (component == reset && e.kind() == event_kind::activated) {
    auto* level = static_cast<auto_parameter_float*>(find(brightness));
    level->value = level->default_value;
    level->ui_state = auto_parameter::ui_state_refresh;
    ulra::log_info << "parameter Brightness reset to " << level->get_value_text();
    return true;
  }
  // A drag reports every move; its last event commits the value.
  const bool slider_move = e.type == static_cast<std::int32_t>(item_type::slider) && !e.need_remote_update;
  if (!slider_move && p->get_id() != reset) ulra::log_info << "parameter " << p->name << " " << p->get_value_text();
  return true;
}

void run_parameters_script(demo_parameters& parameters, int frame, int frames) {
  if (frames < 9) return;
  tolvi_interface* root = tolvi_interface::instance();
  auto editor = [&](std::int32_t component) -> const item* {
    return parameters.panel()->find_item(demo_parameters::id_offset + component);
  };
  if (frame != 2 * frames / 9) return;
  {
    const item* bar = editor(demo_parameters::brightness);
    if (!bar) return;
    ulra::log_info << "demo : dragging the Brightness slider";
    const ivec2 at = bar->get_absolute_position();
    const std::int32_t x = at.x + 40;
    const std::int32_t y = at.y + bar->get_height() / 2;
    root->on_mouse_move(x, y);
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
    root->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::drag));
    root->on_mouse(x + 20, y, 0, static_cast<std::int32_t>(pointer_code::release));
  }
  {
    const item* button = editor(demo_parameters::reset);
    if (!button) return;
    ulra::log_info << "demo : pressing Reset";
    const ivec2 at = button->get_absolute_position();
    const std::int32_t x = at.x + button->get_width() / 2;
    const std::int32_t y = at.y + button->get_height() / 2;
    root->on_mouse_move(x, y);
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::press));
    root->on_mouse(x, y, 0, static_cast<std::int32_t>(pointer_code::release));
  }
}

}  // namespace kaveli
