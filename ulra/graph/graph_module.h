#pragma once
// One module of a graph: its identity (id, the graph holding it) and the
// editable parameters it exposes to the module panel, to graph links and to
// saved files.
//
// Ownership: the module owns its parameters; a parameter pointer handed out
// stays valid until the module is destroyed (parameters are never removed
// here). The module does not own its graph.
//
// A parameter never notifies its module: whoever changes one (an editor, a
// link, a replayed cue) calls `on_parameter_changed` with the changed id.
//
// Thread contract: UI thread, like the editors that show the parameters.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/auto_parameter.h"

namespace ulra {
class auto_parameter_float;
}

namespace ulra::graph {

class graph;

// An input through which a graph link drives one component of a parameter.
struct parameter_slot {
  std::int32_t id = 0;  // the component's id + slot_id_base
  std::string name;     // the parameter's name
  bool linked = false;  // a link drives the component
};

class graph_module {
 public:
  // Slot ids of parameter inputs are the parameter's ids plus this.
  static constexpr std::int32_t slot_id_base = 1000000000;
  // Parameter ids a module can use: editors address ids 0 to 4999.
  static constexpr std::int32_t max_parameter_id = 4999;

  graph_module(std::int32_t id, std::string name);
  virtual ~graph_module();
  graph_module(const graph_module&) = delete;
  graph_module& operator=(const graph_module&) = delete;

  std::int32_t get_id() const { return id_; }
  const std::string& get_name() const { return name_; }
  // The graph holding the module; null until a graph takes it.
  graph* get_graph() const { return graph_; }
  // Called by the graph that takes the module.
  virtual void set_graph(graph* owner) { graph_ = owner; }

  // Takes ownership and appends. A parameter whose id another parameter
  // already has is reported, and added all the same.
  void add_auto_parameter(std::unique_ptr<auto_parameter> auto_param);
  // The last parameter (in list order) whose ids id .. id + count - 1
  // include `id`; null when none does.
  auto_parameter* get_auto_parameter(std::int32_t id) const;
  // `get_auto_parameter`, only when that parameter is a float.
  auto_parameter_float* get_auto_parameter_float(std::int32_t id) const;
  const std::vector<std::unique_ptr<auto_parameter>>& get_auto_parameters() const { return auto_parameters_; }

  // The inputs that drive the parameter, one per component, named after it;
  // none for a parameter whose ids lie outside 0 .. max_parameter_id
  // (reported). The caller appends them with `add_input_slots`.
  virtual std::vector<parameter_slot> build_parameter_slots(const auto_parameter& p) const;
  void add_input_slots(std::vector<parameter_slot> slots);
  std::vector<parameter_slot>& get_input_slots() { return input_slots_; }
  const std::vector<parameter_slot>& get_input_slots() const { return input_slots_; }

  // Called after the component with this id changed (editor event, link,
  // replayed cue). A module whose parameter list or slots change in
  // response sets `structure_changed_`.
  virtual void on_parameter_changed(std::int32_t component);

  // "<auto_parameters>" holding one "<parameter>" entry per parameter: its
  // type and id, then the parameter's own element.
  std::ostream& write_parameters(std::ostream& os) const;
  // Reads an "<auto_parameters>" element when one comes next (otherwise the
  // stream stays where it was). An entry goes into the module's parameter
  // with the same id and type; an entry with an id the module lacks is
  // created by type name and added (so a file can add at most one
  // parameter per editor id). Entries of unknown or mismatched type, or with
  // ids outside the editor range, are reported and skipped; reading goes on
  // with the next entry.
  void read_parameters(std::istream& is);

  // Set by the module when its parameter list or slots changed; the module
  // editor reads and clears it after applying an edit.
  bool structure_changed_ = false;

 protected:
  std::vector<std::unique_ptr<auto_parameter>> auto_parameters_;
  std::vector<parameter_slot> input_slots_;

 private:
  void read_parameter_entry(std::istream& is);

  std::int32_t id_;
  std::string name_;
  graph* graph_ = nullptr;
};

}  // namespace ulra::graph
