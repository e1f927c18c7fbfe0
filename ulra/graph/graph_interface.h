#pragma once
// The module graph's editor as the parameter editors see it: the panel of
// the selected module, built from its parameters with the fixed id scheme,
// kept up to date once per update, and the way back from an editor event (or
// a recorded one) to the module's parameter.
//
// Id scheme: the rows of a module's parameters are built with the id offset
// `get_id_base()` + 22001, so an event id e addresses the component
// e - base - 22001 of the module when that lies in 0 .. 4999. Every editor
// item carries the string id "<graph id> <module id>", which names the
// module an event belongs to.
//
// The panel is a top-level container of the toolkit root (the root owns its
// top-level containers); the editor finds it again by its id,
// `get_id_base()` + 22000, whenever it needs it, so a panel the root has
// dropped is rebuilt rather than touched. The destructor removes it.
//
// Thread contract: UI thread, like the toolkit.

#include <cstdint>
#include <string>

#include "ulra/graph/graph_manager.h"
#include "ulra/graph/graph_module.h"

namespace ulra::tolvi {
struct event;
class widget;
}  // namespace ulra::tolvi

namespace ulra::graph {

class graph_interface {
 public:
  // Added to the id base: the panel's id, and the id offset of the rows.
  static constexpr std::int32_t panel_id_offset = 22000;
  static constexpr std::int32_t parameter_id_offset = 22001;
  // Components an event can address: 0 .. parameter_id_count - 1.
  static constexpr std::int32_t parameter_id_count = 5000;
  // The width of the parameter rows.
  static constexpr std::int32_t panel_width = 260;

  // `graphs` must outlive the editor.
  graph_interface(graph_manager& graphs, std::int32_t id_base);
  virtual ~graph_interface();
  graph_interface(const graph_interface&) = delete;
  graph_interface& operator=(const graph_interface&) = delete;

  virtual std::int32_t get_id_base() const { return id_base_; }
  // Null when no graph has the id.
  graph* get_graph(std::int32_t graph_id) const { return graphs_.get_graph(graph_id); }

  // Shows the module's parameters in the panel (null: an empty panel). The
  // selection is kept as graph and module ids, so a module that leaves its
  // graph simply leaves the panel empty.
  void select_module(const graph_module* module);
  // Null when nothing is selected or the selected module is gone.
  graph_module* get_selected_module() const;
  // The panel, or null while the root holds none.
  tolvi::widget* get_module_panel() const;
  // Builds the panel's rows anew from the selected module's parameters.
  void build_module_panel();
  // Once per frame: refreshes the editors of linked parameters, rebuilds
  // the panel when a parameter asks for it, refreshes the parameters that
  // ask for it, then clears every parameter's `ui_state`.
  void update_module_panel();

  // Applies an editor event of a module panel to its parameter and tells
  // the module. When the module reports a structure change, the panel is
  // rebuilt at its next update (the editor raising the event may still be
  // on the stack, so it is not deleted under it).
  // False (nothing done) for an event that addresses no module parameter.
  bool on_event(const tolvi::event& e);

  // Writes the current value of the parameter an event record addresses
  // into the record, so that replaying it sets that value. False, the
  // record unchanged, when the id lies outside the editor range or the
  // record names no module parameter.
  bool try_fill_event_data(tolvi::event& e);
  bool fill_event_data(std::int32_t component, tolvi::event& e);

  // "<graph id> <module id>": the string id of the module's editor items.
  static std::string module_string_id(const graph_module& module);

 private:
  // The module the string id names; null when it names none.
  graph_module* find_module(const std::string& string_id) const;
  // The component an event id addresses, or -1.
  std::int32_t component_of(std::int32_t event_id) const;
  tolvi::widget* ensure_panel();

  graph_manager& graphs_;
  std::int32_t id_base_;
  std::int32_t selected_graph_ = -1;
  std::int32_t selected_module_ = -1;
  bool has_selection_ = false;
  bool rebuild_pending_ = false;
};

}  // namespace ulra::graph
