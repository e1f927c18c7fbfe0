#pragma once
// Owner of a list of parameters exposed to outside control (mappings, cues,
// remote control), with a change callback that the owner calls: kind 1 after
// a parameter was added, kind 2 before one is removed. The owner adds and
// removes parameters itself; the base only deletes them all.
//
// Thread contract: used by the owner's thread.

#include <functional>
#include <utility>
#include <vector>

#include "ulra/auto_parameter.h"

namespace ulra {

class exposable {
 public:
  static constexpr int parameter_added = 1;
  static constexpr int parameter_removing = 2;

  exposable() = default;
  exposable(const exposable&) = delete;
  exposable& operator=(const exposable&) = delete;
  virtual ~exposable() { clear_exposed_parameters(); }

  // Deletes every parameter and empties the list, without calling back.
  void clear_exposed_parameters() {
    for (auto* p : exposed_parameters_) delete p;
    exposed_parameters_.clear();
  }

  const std::vector<auto_parameter*>& get_exposed_parameters() const { return exposed_parameters_; }
  void set_change_callback(std::function<void(auto_parameter*, int)> callback) {
    change_callback_ = std::move(callback);
  }

 protected:
  std::vector<auto_parameter*> exposed_parameters_;  // owned
  std::function<void(auto_parameter*, int)> change_callback_;
};

}  // namespace ulra
