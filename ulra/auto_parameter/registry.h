#pragma once
// Fills the framework's parameter type registry from one explicit, ordered
// list of the kinds that can be re-created by type name. Called once at
// start-up before other threads read the registry; calling it again stores
// the same creators again.

#include <string>
#include <vector>

namespace ulra {

void register_auto_parameter_types();

// The type names `register_auto_parameter_types` stores, in list order.
const std::vector<std::string>& registered_auto_parameter_types();

}  // namespace ulra
