#include "ulra/graph/graph_interface.h"

#include <sstream>

#include "ulra/auto_parameter/choice.h"
#include "ulra/gl/ui/tolvi/auto_parameter_events.h"
#include "ulra/gl/ui/tolvi/auto_parameter_handler.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::graph {

namespace handler = tolvi::auto_parameter_handler;

graph_interface::graph_interface(graph_manager& graphs, std::int32_t id_base) : graphs_(graphs), id_base_(id_base) {}

graph_interface::~graph_interface() {
  if (!tolvi::tolvi_interface::exists()) return;
  tolvi::tolvi_interface* root = tolvi::tolvi_interface::instance();
  // The id base is read through the member: a derived class is gone here.
  if (tolvi::container* panel = root->get_top_container(id_base_ + panel_id_offset)) root->remove_container(panel, true);
}

std::string graph_interface::module_string_id(const graph_module& module) {
  const graph* g = module.get_graph();
  return std::to_string(g != nullptr ? g->get_id() : -1) + " " + std::to_string(module.get_id());
}

graph_module* graph_interface::find_module(const std::string& string_id) const {
  if (string_id.empty()) return nullptr;
  std::istringstream is(string_id);
  std::int32_t graph_id = 0;
  std::int32_t module_id = 0;
  if (!(is >> graph_id >> module_id)) return nullptr;
  const graph* g = get_graph(graph_id);
  return g != nullptr ? g->get_module(module_id) : nullptr;
}

std::int32_t graph_interface::component_of(std::int32_t event_id) const {
  const std::int64_t component = std::int64_t{event_id} - get_id_base() - parameter_id_offset;
  return component >= 0 && component < parameter_id_count ? static_cast<std::int32_t>(component) : -1;
}

void graph_interface::select_module(const graph_module* module) {
  has_selection_ = module != nullptr && module->get_graph() != nullptr;
  selected_graph_ = has_selection_ ? module->get_graph()->get_id() : -1;
  selected_module_ = has_selection_ ? module->get_id() : -1;
  build_module_panel();
}

graph_module* graph_interface::get_selected_module() const {
  if (!has_selection_) return nullptr;
  const graph* g = get_graph(selected_graph_);
  return g != nullptr ? g->get_module(selected_module_) : nullptr;
}

tolvi::widget* graph_interface::get_module_panel() const {
  if (!tolvi::tolvi_interface::exists()) return nullptr;
  tolvi::container* c = tolvi::tolvi_interface::instance()->get_top_container(get_id_base() + panel_id_offset);
  return dynamic_cast<tolvi::widget*>(c);
}

tolvi::widget* graph_interface::ensure_panel() {
  if (tolvi::widget* panel = get_module_panel()) return panel;
  auto* panel = new tolvi::widget("Module", get_id_base() + panel_id_offset, true, true, false);
  panel->set_layout_direction(0);
  tolvi::tolvi_interface::instance()->push_container(panel);
  return panel;
}

void graph_interface::build_module_panel() {
  rebuild_pending_ = false;
  tolvi::widget* panel = ensure_panel();
  panel->clear(false);
  graph_module* module = get_selected_module();
  if (module != nullptr) {
    panel->set_label(module->get_name());
    const std::string string_id = module_string_id(*module);
    const std::int32_t offset = get_id_base() + parameter_id_offset;
    for (const auto& p : module->get_auto_parameters()) {
      std::unique_ptr<tolvi::widget> row = handler::fill_tolvi(p.get(), offset, panel_width);
      if (row == nullptr) continue;
      row->set_str_id(string_id, true, true);
      panel->add_item(row.release());
    }
  }
  panel->update_layout();
}

void graph_interface::update_module_panel() {
  graph_module* module = get_selected_module();
  if (module == nullptr) return;
  const std::int32_t offset = get_id_base() + parameter_id_offset;
  tolvi::widget* panel = get_module_panel();
  if (panel != nullptr) {
    // Linked components show what the links put there.
    for (const parameter_slot& slot : module->get_input_slots()) {
      if (!slot.linked || slot.id < graph_module::slot_id_base) continue;
      const std::int32_t component = slot.id - graph_module::slot_id_base;
      auto_parameter* p = module->get_auto_parameter(component);
      if (p == nullptr || p->type() == auto_parameter_media_selection_popup::get_type_name()) continue;
      handler::update_tolvi(p, component, panel, offset, std::string());
    }
  }
  bool rebuild = rebuild_pending_;
  for (const auto& p : module->get_auto_parameters()) rebuild = rebuild || p->needs_rebuild();
  if (rebuild || panel == nullptr) {
    build_module_panel();
    panel = get_module_panel();
  }
  for (const auto& p : module->get_auto_parameters())
    if (p->needs_refresh()) handler::update_tolvi(p.get(), p->get_id(), panel, offset, std::string());
  for (const auto& p : module->get_auto_parameters()) p->ui_state = auto_parameter::ui_state_none;
}

bool graph_interface::on_event(const tolvi::event& e) {
  const std::int32_t component = component_of(e.id);
  if (component < 0) return false;
  graph_module* module = find_module(e.string_id);
  if (module == nullptr) return false;
  auto_parameter* p = module->get_auto_parameter(component);
  if (p == nullptr) return false;
  handler::tolvi_callback(p, component, e);
  module->on_parameter_changed(component);
  const bool structure_changed = module->structure_changed_;
  module->structure_changed_ = false;
  // Rebuilt at the next update, never here: the editor that raised the
  // event may still be on the stack.
  if (structure_changed && module == get_selected_module()) rebuild_pending_ = true;
  return true;
}

bool graph_interface::try_fill_event_data(tolvi::event& e) {
  const std::int32_t component = component_of(e.id);
  if (component < 0) return false;
  return fill_event_data(component, e);
}

bool graph_interface::fill_event_data(std::int32_t component, tolvi::event& e) {
  graph_module* module = find_module(e.string_id);
  if (module == nullptr) return false;
  auto_parameter* p = module->get_auto_parameter(component);
  if (p == nullptr) return false;
  handler::auto_parameter_tolvi_fill_event_data_visitor visitor(component, e);
  p->accept(visitor);
  return true;
}

}  // namespace ulra::graph
