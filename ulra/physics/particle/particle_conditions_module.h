#pragma once
// The particle conditions module: a list of tests on particle properties
// ("Channel==3", "0.2<Velocity<40") that the operator grows with an
// "Add Condition" button and shrinks with each condition's remove control.
//
// Numbering: condition k is always named "Condition k" and has the ids
// 100 + 6k .. 100 + 6k + 5, k counting from 0 in list order. Removing a
// condition renumbers the ones after it, so names and ids stay dense and the
// editor rows read 0, 1, 2, ... as the operator sees them; the conditions
// whose ids changed ask for a rebuild of their editors.
//
// The condition parameters save only their base element, so this module
// saves each condition's test next to it:
//
//   <particle_conditions_module>
//   <conditions>
//   <condition>
//   <auto_parameter> ... </auto_parameter>
//   <property>
//   2
//   </property>
//   <comparison> ... <input_value> ... <value> ... <high_value> ...
//   </condition>
//   ...
//   </conditions>
//   </particle_conditions_module>
//
// Reading replaces the list; at most `max_conditions` are kept (further ones
// are reported and dropped), unknown property or comparison numbers and
// non-finite numbers are reported and leave the condition's default.
//
// Thread contract: the UI thread owns the module; the particle system reads
// the conditions only between edits, as it does for its other modules.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "ulra/auto_parameter/choice.h"
#include "ulra/auto_parameter/colour.h"

namespace ulra::physics::particles {

class particle_conditions_module {
 public:
  static constexpr std::int32_t add_condition_id = 1;
  static constexpr std::int32_t first_condition_id = 100;
  static constexpr std::int32_t condition_id_step = 6;
  // Beyond any show's needs; bounds what a damaged file or a held key can add.
  static constexpr std::size_t max_conditions = 256;

  particle_conditions_module();

  // The module's parameters in editor order: the button, then the
  // conditions. Valid until the list changes.
  std::vector<auto_parameter*> parameters();

  // The change handler, called with the editor event id after an edit: the
  // button's id adds a condition; every call then removes the conditions
  // whose remove control was used. Returns whether the list changed.
  bool on_parameter_changed(std::int32_t event_id);

  // Appends "Condition <n>" (channel == 0); false when the list is full
  // (reported).
  bool add_condition();
  // Removes the conditions with `remove_requested` and renumbers the rest;
  // returns whether any was removed.
  bool remove_requested_conditions();

  const std::vector<std::unique_ptr<auto_parameter_condition>>& conditions() const { return conditions_; }
  auto_parameter_button& add_button() { return add_button_; }

  std::ostream& write_xml(std::ostream& os) const;
  // Leaves module and stream untouched when the stream is not at the
  // module's element.
  void read_xml(std::istream& is);

 private:
  // Gives condition k its name and ids; marks renumbered ones for rebuild.
  void renumber();

  auto_parameter_button add_button_;
  std::vector<std::unique_ptr<auto_parameter_condition>> conditions_;
};

}  // namespace ulra::physics::particles
