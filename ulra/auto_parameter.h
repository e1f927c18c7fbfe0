#pragma once
// Editable parameters that objects expose (effects, graph modules, devices,
// mapping events): the base class, the visitor interface through which the
// editors reach the concrete kinds, the registry that re-creates a parameter
// from its type name, and the selection kind (a choice among named values).
//
// A parameter is a passive record: it never calls its owner. Whoever changes
// it tells the owner, and raises `ui_state` so the editors refresh (1) or
// rebuild (2) their rows.
//
// Saved form: every kind writes an element named after its type; a kind with
// data of its own wraps the base element in "<base>":
//
//   <auto_parameter_selection>
//   <base>
//   <auto_parameter>
//   <id>
//   3
//   </id>
//   ...
//   </auto_parameter>
//
//   </base>
//   <value> ...
//
// Reading is tolerant: an element that is not at the reading position leaves
// the parameter and the stream unchanged; unknown words are skipped; missing
// closing tags are reported through ULRA_ASSERT and reading goes on.
//
// Thread contract: parameters take no locks; an owner that touches its
// parameters from several threads guards them itself. The registry is filled
// at start-up before other threads use it, and only read afterwards.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ulra {

// Polymorphic root of every visitor.
class base_visitor {
 public:
  virtual ~base_visitor() = default;
};

// An object that accepts visitors of type `Visitor` with result `R`.
template <class R, class Visitor = base_visitor>
class visitable {
 public:
  virtual ~visitable() = default;
  virtual R accept(Visitor& visitor) = 0;
};

// Marks `T` as the product type of a registry that creates objects by name.
template <class T>
class factory {};

class auto_parameter_media_selection_popup;
class auto_parameter_color_interpolation;
class auto_parameter_condition;
class auto_parameter_float3_interpolation;
class auto_parameter_float_interpolation;
class auto_parameter_color_picker;
class auto_parameter_time;
class auto_parameter_text;
class auto_parameter_selection;
class auto_parameter_float4;
class auto_parameter_float3;
class auto_parameter_float2;
class auto_parameter_float;
class auto_parameter_int;
class auto_parameter_bool;
class auto_parameter_button;

// One visit per concrete kind; the visitor may change the parameter.
class auto_parameter_visitor : public base_visitor {
 public:
  virtual void visit(auto_parameter_media_selection_popup& p) = 0;
  virtual void visit(auto_parameter_color_interpolation& p) = 0;
  virtual void visit(auto_parameter_condition& p) = 0;
  virtual void visit(auto_parameter_float3_interpolation& p) = 0;
  virtual void visit(auto_parameter_float_interpolation& p) = 0;
  virtual void visit(auto_parameter_color_picker& p) = 0;
  virtual void visit(auto_parameter_time& p) = 0;
  virtual void visit(auto_parameter_text& p) = 0;
  virtual void visit(auto_parameter_selection& p) = 0;
  virtual void visit(auto_parameter_float4& p) = 0;
  virtual void visit(auto_parameter_float3& p) = 0;
  virtual void visit(auto_parameter_float2& p) = 0;
  virtual void visit(auto_parameter_float& p) = 0;
  virtual void visit(auto_parameter_int& p) = 0;
  virtual void visit(auto_parameter_bool& p) = 0;
  virtual void visit(auto_parameter_button& p) = 0;
};

class auto_parameter : public visitable<void, auto_parameter_visitor>, public factory<auto_parameter> {
 public:
  // `ui_state` values.
  static constexpr std::int32_t ui_state_none = 0;
  static constexpr std::int32_t ui_state_refresh = 1;  // editors show the value (or choice list) anew
  static constexpr std::int32_t ui_state_rebuild = 2;  // the set of sub-editors changes

  // What the registry makes: id -1, empty name, not expandable.
  auto_parameter() : auto_parameter(std::string(), -1, false) {}
  auto_parameter(std::string name, std::int32_t id, bool is_expandable);
  ~auto_parameter() override = default;

  std::int32_t get_id() const { return id; }

  // The kind's type name, also its registry key and element name.
  virtual const std::string& type() const = 0;
  // The number of consecutive ids the kind occupies (id .. id + count - 1).
  virtual std::int32_t get_id_count() const = 0;
  virtual bool needs_refresh() const { return ui_state == ui_state_refresh; }
  virtual bool needs_rebuild() const { return ui_state == ui_state_rebuild; }
  virtual std::string get_value_text() const = 0;
  // The base element "<auto_parameter>".
  virtual void read_xml(std::istream& is);
  virtual std::ostream& write_xml(std::ostream& os) const;

  std::int32_t id;
  std::string name;  // one line; saved as <s_value>
  bool is_visible = true;
  bool is_enabled = true;
  bool is_expandable;
  bool auto_undo_redo = true;
  std::int32_t ui_state = ui_state_none;

 protected:
  auto_parameter(const auto_parameter&) = default;
  auto_parameter& operator=(const auto_parameter&) = default;
};

// An entry of a choice list.
struct selection_item {
  std::int32_t value = -1;
  std::string name;
  bool operator==(const selection_item&) const = default;
};

class auto_parameter_selection : public auto_parameter {
 public:
  // Registry default: value -1, no items, not expandable.
  auto_parameter_selection() = default;
  // Selects the item whose value equals `value` (the last such item when
  // several have it; none leaves the selected name empty).
  auto_parameter_selection(std::string name, std::int32_t id, std::vector<selection_item> items, std::int32_t value);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  std::string get_value_text() const override { return selected_name; }
  // Value and selected name are taken as saved, not recomputed from the items.
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  std::int32_t value = -1;
  std::string selected_name;
  std::vector<selection_item> items;
};

// The process-wide map from type name to creator (byte-wise name order).
using auto_parameter_creator = std::function<std::unique_ptr<auto_parameter>()>;
std::map<std::string, auto_parameter_creator>& auto_parameter_registry();

// A new parameter of the registered kind, or null for a name not registered.
std::unique_ptr<auto_parameter> create_auto_parameter(const std::string& type_name);

}  // namespace ulra
