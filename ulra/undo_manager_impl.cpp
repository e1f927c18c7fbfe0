#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/undo_manager.h"
#include "ulra/xml_reader.h"
#include "ulra/xml_utils.h"

namespace ulra {
namespace {

const char* const module_name = "undo_manager";

void log_stack(const char* operation, const undoable_object& owner, const undo_action& action, std::int64_t size) {
  log_debug << log_module(module_name) << operation << "\n"
            << owner.get_type_id() << " - " << action.action_type << "\nestimated stack size in bytes = " << size;
}

// Removes and returns the actions of `owner` from `stack`, keeping the order
// of the others.
std::int64_t erase_actions_of(std::deque<std::unique_ptr<undo_action>>& stack, const undoable_object* owner) {
  std::int64_t removed = 0;
  for (auto it = stack.begin(); it != stack.end();) {
    if ((*it)->owner == owner) {
      removed += (*it)->estimated_size();
      it = stack.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace

// ----------------------------------------------------------------------------
// undo_action

undo_action::undo_action(undoable_object* owner_object, std::string type)
    : owner(owner_object), action_type(type), action_description(std::move(type)) {}

undo_action::undo_action(undoable_object* owner_object, std::string type, std::string description)
    : owner(owner_object), action_type(std::move(type)), action_description(std::move(description)) {}

std::int64_t undo_action::estimated_size() const {
  return record_size_estimate + static_cast<std::int64_t>(action_type.size() + action_description.size() +
                                                          undo_action_state.size() + redo_action_state.size());
}

void undo_action::write_xml(std::ostream& os) const {
  xml_utils::xml_writer writer(os);
  os << "<undo_action>\n";
  if (owner != nullptr) writer.write("owner_id", owner->get_type_id());
  writer.write("action_type", action_type)
      .write("action_description", action_description)
      .write("undo_action_state", undo_action_state)
      .write("redo_action_state", redo_action_state);
  os << "</undo_action>\n";
}

void undo_action::read_xml(std::istream& is) {
  xml_utils::xml_reader reader(is);
  std::string owner_id;
  bool has_owner_id = false;
  const bool found = reader.read_element("undo_action", [&] {
    reader.add_handler("owner_id", [&] {
      reader.read_text(owner_id);
      has_owner_id = true;
    });
    reader.add_handler("action_type", [&] { reader.read_text(action_type); });
    reader.add_handler("action_description", [&] { reader.read_text(action_description); });
    reader.add_handler("undo_action_state", [&] { reader.read_text(undo_action_state); });
    reader.add_handler("redo_action_state", [&] { reader.read_text(redo_action_state); });
  });
  if (!found) return;
  owner = nullptr;
  if (has_owner_id && undo_manager::exists()) owner = undo_manager::instance()->find_undoable_object(owner_id);
}

// ----------------------------------------------------------------------------
// undoable_object

undoable_object::undoable_object() {
  undo_manager::instance()->register_object(this);
}

undoable_object::~undoable_object() {
  if (undo_manager::exists()) undo_manager::instance()->unregister_object(this);
}

// ----------------------------------------------------------------------------
// undo_manager

undo_manager::~undo_manager() {
  undo_stack_.clear();
  redo_stack_.clear();
}

void undo_manager::register_object(undoable_object* object) {
  if (std::find(undoable_objects_.begin(), undoable_objects_.end(), object) == undoable_objects_.end())
    undoable_objects_.push_back(object);
}

void undo_manager::unregister_object(undoable_object* object) {
  undoable_objects_.erase(std::remove(undoable_objects_.begin(), undoable_objects_.end(), object),
                          undoable_objects_.end());
  stack_size_ -= erase_actions_of(undo_stack_, object);
  erase_actions_of(redo_stack_, object);
}

void undo_manager::refresh() {
  if (refresh_) refresh_();
}

void undo_manager::trim() {
  while (undo_stack_.size() > 1 && stack_size_ > stack_size_budget_) {
    stack_size_ -= undo_stack_.front()->estimated_size();
    undo_stack_.pop_front();
  }
}

void undo_manager::push_action(std::unique_ptr<undo_action> action) {
  assert_handler(action == nullptr || is_enable_, "action == 0 || is_enable_", ULRA_DETAIL_STRINGIZE(__FILE__),
                 __LINE__, "No action should be pushed when undo_manager is disabled.");
  if (processing_) {
    log_error << log_module(module_name) << "Trying to push an action when processing an undo/redo.";
    return;  // the action is deleted here
  }
  if (!action) return;

  stack_size_ += action->estimated_size();
  undo_stack_.push_back(std::move(action));
  trim();
  const undo_action& pushed = *undo_stack_.back();
  if (pushed.owner != nullptr) log_stack("undo_manager::push_action()", *pushed.owner, pushed, stack_size_);
  redo_stack_.clear();
  refresh();
}

void undo_manager::undo() {
  if (undo_stack_.empty()) return;
  processing_ = true;
  undo_action* action = undo_stack_.back().get();
  if (undoable_object* owner = action->owner) {
    if (auto reverse = owner->create_reverse_action(*action)) redo_stack_.push_back(std::move(reverse));
    owner->apply_undo(*action);
    // The owner may have changed the stacks while applying (an owner it
    // destroyed drops its actions): look the action up again.
    auto it =
        std::find_if(undo_stack_.begin(), undo_stack_.end(), [action](const auto& a) { return a.get() == action; });
    if (it != undo_stack_.end()) {
      stack_size_ -= action->estimated_size();
      log_stack("undo_manager::undo()", *owner, *action, stack_size_);
      undo_stack_.erase(it);
    }
  }
  // An action without owner (read from another system, owner not found)
  // stays on the stack until `clear`.
  processing_ = false;
  refresh();
}

void undo_manager::redo() {
  if (redo_stack_.empty()) return;
  processing_ = true;
  undo_action* action = redo_stack_.back().get();
  if (undoable_object* owner = action->owner) {
    if (auto reverse = owner->create_reverse_action(*action)) {
      stack_size_ += reverse->estimated_size();
      undo_stack_.push_back(std::move(reverse));
      log_stack("undo_manager::redo()", *owner, *undo_stack_.back(), stack_size_);
    }
    owner->apply_redo(*action);
    auto it =
        std::find_if(redo_stack_.begin(), redo_stack_.end(), [action](const auto& a) { return a.get() == action; });
    if (it != redo_stack_.end()) redo_stack_.erase(it);
  }
  processing_ = false;
  refresh();
}

void undo_manager::clear() {
  undo_stack_.clear();
  redo_stack_.clear();
  stack_size_ = 0;
  refresh();
}

void undo_manager::clear_and_refresh() {
  clear();
  refresh();
}

const undo_action* undo_manager::get_last_undo_action() const {
  return undo_stack_.empty() ? nullptr : undo_stack_.back().get();
}

const undo_action* undo_manager::get_last_redo_action() const {
  return redo_stack_.empty() ? nullptr : redo_stack_.back().get();
}

undoable_object* undo_manager::find_undoable_object(const std::string& type_id) const {
  for (auto* object : undoable_objects_)
    if (object->get_type_id() == type_id) return object;
  return nullptr;
}

std::vector<std::string> undo_manager::get_type_ids() const {
  std::vector<std::string> ids;
  ids.reserve(undoable_objects_.size());
  for (auto* object : undoable_objects_) ids.push_back(object->get_type_id());
  return ids;
}

void undo_manager::write_xml(std::ostream& os) const {
  os << "<undo_manager>\n";
  for (auto* object : undoable_objects_) {
    os << "<undoable_obj_iter>\n"
       << "<type_id>\n"
       << object->get_type_id() << "\n</type_id>\n"
       << "<is_enabled>\n"
       << (object->is_undo_enabled() ? 1 : 0) << "\n</is_enabled>\n"
       << "\n</undoable_obj_iter>\n";
  }
  os << "</undo_manager>\n";
}

void undo_manager::read_xml(std::istream& is) {
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<undo_manager>") {
    xml_utils::restore_position(is, start);
    return;
  }
  while (!is.fail() && token != "</undo_manager>") {
    if (!(is >> token)) break;
    if (token != "<undoable_obj_iter>") continue;
    undoable_object* target = nullptr;
    bool enabled = false;
    while (!is.fail() && token != "</undoable_obj_iter>") {
      if (!(is >> token)) break;
      if (token == "<type_id>") {
        // Whole lines, so a type id may contain spaces.
        std::string line;
        while (std::getline(is, line) && line.empty()) {
        }
        if (is.fail()) break;
        if (line == "</type_id>") {
          token = line;
        } else {
          target = find_undoable_object(line);
          is >> token;
          ULRA_CHECK_CLOSE_TOKEN(token, "</type_id>");
        }
      } else if (token == "<is_enabled>") {
        bool value = false;
        is >> value;
        if (is.fail()) break;
        enabled = value;
        is >> token;
        ULRA_CHECK_CLOSE_TOKEN(token, "</is_enabled>");
      }
    }
    ULRA_CHECK_CLOSE_TOKEN(token, "</undoable_obj_iter>");
    // A block without <is_enabled> switches its object off; a block cut
    // short by a failed stream changes nothing.
    if (target != nullptr && !is.fail()) target->set_undo_enabled(enabled);
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</undo_manager>");
}

}  // namespace ulra
