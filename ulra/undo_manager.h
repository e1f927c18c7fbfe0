#pragma once
// The process's one undo and redo service.
//
// The object that owns edited data (an `undoable_object`) describes each
// change as an `undo_action`: its owner, a kind of change, a label for the
// operator and opaque state texts that only the owner understands (as a rule
// tag-format text the owner wrote). The manager keeps the actions on an undo
// stack bounded by an estimate of their memory, keeps a redo stack, and
// performs undo and redo by asking the owner twice: first for the action that
// reverses the one being applied (a capture of the present state), then to
// apply the action's state.
//
//   // in an editor, after a change, when is_undo_enabled() and the manager's
//   // is_enable_ are both true:
//   auto action = std::make_unique<ulra::undo_action>(this, "move_clip", "Move clip");
//   action->set_undo_action_state(std::move(state_before));
//   ulra::undo_manager::instance()->push_action(std::move(action));
//
// The manager also registers every undoable object, identified by its type
// id, with a per-object switch (saved as the `<undo_manager>` element).
//
// Thread contract: the manager and the undoable objects are used on the main
// thread only (UI events, menu commands, the model's tick and messages); only
// the creation of the instance is serialised. Owners never push from worker
// threads.
//
// Lifetime: an undoable object registers itself on construction and, on
// destruction, unregisters and drops the actions it owns from both stacks,
// so no stack ever holds an action of a destroyed owner.

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra {

class undoable_object;

// One recorded change. A plain record; whoever holds it owns it (the creator
// until `push_action`, then the stack that holds it).
class undo_action {
 public:
  // Memory estimate of the record itself, owner pointer included.
  static constexpr std::int64_t record_size_estimate = 136;

  // For readers: no owner, four empty texts.
  undo_action() = default;
  // The description is a copy of the type (owners whose actions are plain
  // snapshots).
  undo_action(undoable_object* owner, std::string action_type);
  undo_action(undoable_object* owner, std::string action_type, std::string action_description);

  void set_undo_action_state(std::string&& state) { undo_action_state = std::move(state); }
  void set_redo_action_state(std::string&& state) { redo_action_state = std::move(state); }

  // 136 plus the byte lengths of the four texts.
  std::int64_t estimated_size() const;

  // The "undo_action" element exchanged between systems (texts escaped).
  void write_xml(std::ostream& os) const;
  // Fills the action from an "undo_action" element if one comes next (else
  // the stream and the action are left as they were). The owner becomes the
  // registered object named by "owner_id", or null.
  void read_xml(std::istream& is);

  undoable_object* owner = nullptr;  // not owned
  std::string action_type;
  std::string action_description;
  std::string undo_action_state;
  std::string redo_action_state;  // for owners that record both states
};

class undoable_object {
 public:
  undoable_object(const undoable_object&) = delete;
  undoable_object& operator=(const undoable_object&) = delete;
  // Unregisters and drops this object's actions from both stacks.
  virtual ~undoable_object();

  // A text naming the kind of object, the same for the whole run and across
  // runs; unique among registered objects.
  virtual const std::string& get_type_id() const = 0;
  // Given one of this object's actions, a new action that brings the object
  // back to its present state, or null for an unknown action type.
  virtual std::unique_ptr<undo_action> create_reverse_action(const undo_action& action) = 0;
  // Restores the state held in the action's undo state.
  virtual void apply_undo(const undo_action& action) = 0;
  // Applies an action taken from the redo stack; by default `apply_undo`.
  virtual void apply_redo(const undo_action& action) { apply_undo(action); }

  bool is_undo_enabled() const { return undo_enabled_; }
  void set_undo_enabled(bool enabled) { undo_enabled_ = enabled; }

 protected:
  // Registers the object with the manager (creating the manager if needed).
  undoable_object();

 private:
  bool undo_enabled_ = true;
};

class undo_manager : public singleton<undo_manager>, noncopyable {
 public:
  static constexpr std::int64_t default_stack_size_budget = 52'428'800;

  undo_manager() = default;
  // Deletes both stacks; the registered objects are not touched.
  ~undo_manager();

  // Records `action` (null is ignored). Refused, with an ERROR record, while
  // an undo or redo runs. Clears the redo stack and trims the undo stack to
  // the budget, oldest first, never dropping the action just pushed.
  void push_action(std::unique_ptr<undo_action> action);
  void undo();
  void redo();
  // Deletes every action of both stacks.
  void clear();
  void clear_and_refresh();

  const undo_action* get_last_undo_action() const;
  const undo_action* get_last_redo_action() const;
  const std::deque<std::unique_ptr<undo_action>>& undo_stack() const { return undo_stack_; }
  const std::deque<std::unique_ptr<undo_action>>& redo_stack() const { return redo_stack_; }

  // The first registered object with that type id, or null.
  undoable_object* find_undoable_object(const std::string& type_id) const;
  std::vector<std::string> get_type_ids() const;
  const std::vector<undoable_object*>& undoable_objects() const { return undoable_objects_; }

  // The registry's switches as the "<undo_manager>" element.
  void write_xml(std::ostream& os) const;
  // Reads the element if it comes next; else leaves the stream where it was.
  void read_xml(std::istream& is);

  std::int64_t stack_size() const { return stack_size_; }
  std::int64_t stack_size_budget() const { return stack_size_budget_; }
  void set_stack_size_budget(std::int64_t bytes) { stack_size_budget_ = bytes; }
  bool is_processing() const { return processing_; }

  // Called after every change of the stacks (the undo stack panel installs
  // it); empty while no panel exists.
  void set_refresh_callback(std::function<void()> refresh) { refresh_ = std::move(refresh); }

  // Public switch: producers push only while it is true.
  bool is_enable_ = true;

 private:
  friend class undoable_object;
  void register_object(undoable_object* object);
  void unregister_object(undoable_object* object);
  void refresh();
  void trim();

  std::vector<undoable_object*> undoable_objects_;
  std::deque<std::unique_ptr<undo_action>> undo_stack_;
  std::deque<std::unique_ptr<undo_action>> redo_stack_;
  bool processing_ = false;
  std::int64_t stack_size_ = 0;
  std::int64_t stack_size_budget_ = default_stack_size_budget;
  std::function<void()> refresh_;
};

}  // namespace ulra
