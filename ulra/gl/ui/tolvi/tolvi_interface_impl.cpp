#include "ulra/gl/ui/tolvi/tolvi_interface.h"

#include <algorithm>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/log_stream.h"
#include "ulra/system/system_tools.h"
// --- menu bar, menu button and menu toggles ---
#include "ulra/gl/ui/tolvi/menu_bar.h"

namespace ulra::tolvi {

namespace {

// The settings toggle that switches the look-up diagnostics on.
bool diagnostics_on() { return config_singleton::get_toggle(menu_cs_dev_mode_debug); }

constexpr std::int32_t standard_row_height = 16;

bool name_matches(const item* it, const std::string* string_id) {
  return !string_id || it->get_str_id() == *string_id;
}

}  // namespace

tolvi_interface::tolvi_interface()
    : modifier_keys(&system::get_modifier_keys), default_font_(font_manager::instance()->default_font()) {}

tolvi_interface::~tolvi_interface() {
  // Pointers to items go first, so nothing below reaches a deleted item.
  focus_item_ = hover_item_ = drop_target_ = nullptr;
  pop_up_ = nullptr;
  open_menu_entry_ = nullptr;
  std::vector<container*> tops;
  tops.swap(top_containers_);
  for (container*& c : tops) {
    delete c;
    c = nullptr;
  }
  delete_message_boxes();
  delete menu_bar_;
  menu_bar_ = nullptr;
  delete context_pop_up_;
  context_pop_up_ = nullptr;
  delete status_bar_;
  status_bar_ = nullptr;
}

const std::string& tolvi_interface::get_type_id() const {
  static const std::string name = "UI";
  return name;
}

std::unique_ptr<undo_action> tolvi_interface::create_reverse_action(const undo_action& action) {
  auto reverse = std::make_unique<undo_action>(this, "tolvi_action", action.action_description);
  reverse->undo_action_state = action.redo_action_state;
  reverse->redo_action_state = action.undo_action_state;
  return reverse;
}

void tolvi_interface::apply_undo(const undo_action& action) {
  std::istringstream in(action.undo_action_state);
  event e;
  e.read_xml(in);
  if (item* it = get_item(e.id, 0)) {
    if (it->get_parent()) set_foreground_container(container::get_topmost_container(it));
    else set_foreground_container(it->get_base_type() == 2 ? static_cast<container*>(it) : nullptr);
  }
  apply_event(e);
  dispatch_event(e);
}

// --- look-ups ---------------------------------------------------------------------

item* tolvi_interface::typed(item* it, std::int32_t type) {
  if (!it || type == 0) return it;
  return check_item_type(it, type) ? it : nullptr;
}

bool tolvi_interface::check_item_type(const item* it, std::int32_t type) {
  if (!it) return false;
  if (it->get_type() == type) return true;
  if (diagnostics_on()) {
    if (auto due = type_note_.due())
      log_error << "Unexpected UI item type for item '" << it->get_id() << "'. Expected type '" << type
                << "'. Actual type '" << it->get_type() << "'" << due.note();
  }
  return false;
}

item* tolvi_interface::own_id_lookup(std::int32_t id, const std::string* string_id) {
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it)
    if ((*it)->get_id() == id && name_matches(*it, string_id)) return *it;
  return nullptr;
}

item* tolvi_interface::front_object_lookup(std::int32_t id, const std::string* string_id) {
  // --- menu bar, menu button and menu toggles ---
  // The bar's look-ups also reach the entries of its closed drop menus.
  // Another container may carry the menu bar's type code; only a real menu
  // has drop menus.
  if (const menu* bar = dynamic_cast<const menu*>(menu_bar_)) {
    if (item* hit = string_id ? bar->find_item_by_id_and_name(id, *string_id, 0) : bar->find_item_by_id(id, 0))
      return hit;
  }
  for (container* c : {menu_bar_, context_pop_up_, status_bar_}) {
    if (!c) continue;
    if (item* hit = string_id ? c->find_item(id, *string_id, 0) : c->find_item(id, 0)) return hit;
  }
  for (message_box* c : message_boxes_)
    if (item* hit = string_id ? c->find_item(id, *string_id, 0) : c->find_item(id, 0)) return hit;
  if (pop_up_) {
    if (item* hit = string_id ? pop_up_->find_item(id, *string_id, 0) : pop_up_->find_item(id, 0)) return hit;
  }
  return nullptr;
}

std::pair<item*, container*> tolvi_interface::long_way(std::int32_t id, const std::string* string_id) {
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it) {
    item* hit = string_id ? (*it)->find_item(id, *string_id, 0) : (*it)->find_item(id, 0);
    if (hit) return {hit, *it};
  }
  return {nullptr, nullptr};
}

void tolvi_interface::long_way_note(timing::report_throttle& throttle, std::int32_t id, std::int32_t type,
                                    const item* found) {
  if (!diagnostics_on()) return;
  std::string text = "TOLVI - looking for an item the long way, ID : " + std::to_string(id) +
                     " | type : " + std::to_string(type);
  if (found) text += " | name : " + found->get_str_id();
  if (auto due = throttle.due()) log_error << text << due.note();
}

item* tolvi_interface::get_item(std::int32_t id, std::int32_t type) {
  if (id == invalid_id) return nullptr;
  // Every search takes any type; the item found then passes the type check,
  // so a look-up with the wrong type is reported rather than silently missed.
  if (auto cached = container_of_item_.find(id); cached != container_of_item_.end())
    if (item* hit = find_item(cached->second, id, 0)) return typed(hit, type);
  if (item* hit = own_id_lookup(id, nullptr)) return typed(hit, type);
  if (item* hit = front_object_lookup(id, nullptr)) return typed(hit, type);
  auto [hit, holder] = long_way(id, nullptr);
  if (hit && holder->get_id() != invalid_id) container_of_item_[id] = holder->get_id();
  long_way_note(get_item_note_, id, type, hit);
  return typed(hit, type);
}

item* tolvi_interface::get_item_by_name(std::int32_t id, const std::string& string_id, std::int32_t type) {
  if (id == invalid_id && string_id.empty()) return nullptr;
  if (auto cached = container_of_item_.find(id); cached != container_of_item_.end()) {
    for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it) {
      if ((*it)->get_id() != cached->second) continue;
      if (item* hit = (*it)->find_item(id, string_id, 0)) return typed(hit, type);
    }
  }
  if (item* hit = own_id_lookup(id, &string_id)) return typed(hit, type);
  if (item* hit = front_object_lookup(id, &string_id)) return typed(hit, type);
  auto [hit, holder] = long_way(id, &string_id);
  if (hit && holder->get_id() != invalid_id) container_of_item_[id] = holder->get_id();
  long_way_note(get_item_by_name_note_, id, type, hit);
  return typed(hit, type);
}

item* tolvi_interface::lookup_item(std::int32_t id, std::int32_t type) {
  if (id == invalid_id) return nullptr;
  if (item* hit = own_id_lookup(id, nullptr)) return typed(hit, type);
  if (item* hit = front_object_lookup(id, nullptr)) return typed(hit, type);
  item* hit = long_way(id, nullptr).first;
  long_way_note(lookup_item_note_, id, type, hit);
  return typed(hit, type);
}

item* tolvi_interface::find_item(std::int32_t container_id, std::int32_t id, std::int32_t type) {
  if (id == invalid_id) return nullptr;
  item* found = nullptr;
  for (container* c : top_containers_)
    if (c->get_id() == container_id)
      if (item* hit = c->find_item(id, type)) found = hit;
  return found;
}

std::vector<item*> tolvi_interface::get_items(std::int32_t id, std::int32_t type) {
  std::vector<item*> all;
  if (id == invalid_id) return all;
  auto take = [&](const container* c) {
    if (!c) return;
    std::vector<item*> found = c->find_items(id, 0);
    all.insert(all.end(), found.begin(), found.end());
  };
  take(menu_bar_);
  take(context_pop_up_);
  take(status_bar_);
  for (const container* c : message_boxes_) take(c);
  take(pop_up_);
  for (const container* c : top_containers_) take(c);
  if (type != 0) {
    std::erase_if(all, [&](const item* it) { return !check_item_type(it, type); });
  }
  return all;
}

container* tolvi_interface::get_top_container(std::int32_t id, std::int32_t type) {
  if (id == invalid_id || top_containers_.empty()) return nullptr;
  container* found = nullptr;
  for (container* c : top_containers_)
    if (c->get_id() == id) found = c;
  if (found && type != 0 && !check_item_type(found, type)) return nullptr;
  return found;
}

std::int32_t tolvi_interface::get_top_container_of(std::int32_t item_id) {
  if (item_id == invalid_id) return -1;
  for (const container* c : top_containers_)
    if (c->find_item(item_id, 0)) return c->get_id();
  return -1;
}

// --- top-level containers ---------------------------------------------------------

bool tolvi_interface::append_container(container* c, bool keep_position) {
  if (!c) return false;
  if (std::find(top_containers_.begin(), top_containers_.end(), c) != top_containers_.end()) {
    c->show();
    return false;
  }
  // A container handed to the root leaves any parent it had.
  if (c->get_parent()) c->get_parent()->remove_item(c, false);
  if (!keep_position) c->set_position(c->get_position().x, standard_row_height);
  c->set_placement(0);
  top_containers_.push_back(c);
  return true;
}

void tolvi_interface::add_container(container* c) { append_container(c, false); }

void tolvi_interface::push_container(container* c) { append_container(c, true); }

void tolvi_interface::remove_container(container* c, bool destroy) {
  auto it = std::find(top_containers_.begin(), top_containers_.end(), c);
  if (it == top_containers_.end()) return;
  top_containers_.erase(it);
  if (destroy) delete c;
}

void tolvi_interface::set_foreground_container(container* top_container) {
  if (!ULRA_ASSERT_MSG(top_container != 0, "tolvi_interface::set_foreground_container : invalid top container")) return;
  container* c = top_container;
  if (!top_containers_.empty() && top_containers_.back() == c) return;
  auto it = std::find(top_containers_.rbegin(), top_containers_.rend(), c);
  if (it == top_containers_.rend()) return;
  top_containers_.erase(std::next(it).base());
  top_containers_.push_back(c);
  c->set_visible(true);
  if (focus_item_ != c) {
    item* old = focus_item_;
    focus_item_ = c;
    if (old) old->on_focus_lost(c);
    c->on_focus(c);
  }
}

void tolvi_interface::set_foreground_container_by_id(std::int32_t id) {
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it) {
    if ((*it)->get_id() != id) continue;
    set_foreground_container(*it);
    return;
  }
}

void tolvi_interface::set_containers_visible(bool visible) {
  for (container* c : std::vector<container*>(top_containers_)) c->set_visible(visible);
}

void tolvi_interface::hide_containers() {
  std::vector<container*> tops = top_containers_;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) (*it)->hide();
}

void tolvi_interface::cycle_containers(bool forward) {
  if (top_containers_.size() < 2 || !ui_shown_) return;
  std::int32_t assert_loop_counter = 0;
  do {
    if (!ULRA_ASSERT(assert_loop_counter < 100)) return;
    ++assert_loop_counter;
    if (forward) {
      container* moved = top_containers_.front();
      top_containers_.erase(top_containers_.begin());
      top_containers_.push_back(moved);
    } else {
      container* moved = top_containers_.back();
      top_containers_.pop_back();
      top_containers_.insert(top_containers_.begin(), moved);
    }
  } while (!(forward ? top_containers_.back() : top_containers_.front())->is_visible());
}

void tolvi_interface::set_window_size(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
}

void tolvi_interface::set_menu(container* menu) {
  if (menu != menu_bar_) delete menu_bar_;
  menu_bar_ = menu;
  if (!menu) return;
  menu->set_position(0, 0);
  menu->set_zoomable(false);
  menu->set_size(width_, menu->get_height());
}

void tolvi_interface::set_status_bar(container* status) {
  if (status != status_bar_) delete status_bar_;
  status_bar_ = status;
  if (!status) return;
  status->set_position(0, height_ - status->get_height());
  status->set_zoomable(false);
  status->set_size(width_, status->get_height());
}

void tolvi_interface::set_context_pop_up(container* pop_up) {
  if (pop_up != context_pop_up_) delete context_pop_up_;
  context_pop_up_ = pop_up;
}

void tolvi_interface::set_focus(item* it) {
  if (it == focus_item_) return;
  if (!it && modal_) return;
  item* old = focus_item_;
  focus_item_ = it;
  if (old) old->on_focus_lost(it);
  if (it) it->on_focus(it);
}

void tolvi_interface::forget(const item* it) {
  // A top-level container or bar deleted by its builder leaves the root's
  // lists, so the root never reaches a deleted object.
  std::erase_if(top_containers_, [it](const container* c) { return static_cast<const item*>(c) == it; });
  std::erase_if(message_boxes_, [it](const message_box* b) { return static_cast<const item*>(b) == it; });
  if (static_cast<const item*>(menu_bar_) == it) menu_bar_ = nullptr;
  if (static_cast<const item*>(status_bar_) == it) status_bar_ = nullptr;
  if (static_cast<const item*>(context_pop_up_) == it) context_pop_up_ = nullptr;
  if (focus_item_ == it) focus_item_ = nullptr;
  if (hover_item_ == it) hover_item_ = nullptr;
  if (drop_target_ == it) drop_target_ = nullptr;
  if (pop_up_ == it) pop_up_ = nullptr;
  if (open_menu_entry_ == it) {
    open_menu_entry_ = nullptr;
    menu_open_ = false;
  }
  forget_input(it);
}

void tolvi_interface::set_pop_up(container* pop_up) {
  if (pop_up_ && pop_up_ != pop_up) {
    container* old = pop_up_;
    pop_up_ = nullptr;
    old->hide();
    old->raise_container_event(event_kind::cancelled);
  }
  pop_up_ = pop_up;
  if (!pop_up) return;
  set_focus(pop_up);
  pop_up->show();
}

void tolvi_interface::set_open_menu(item* entry) {
  open_menu_entry_ = entry;
  menu_open_ = entry != nullptr;
}

void tolvi_interface::close_menu() {
  menu_open_ = false;
  item* entry = open_menu_entry_;
  open_menu_entry_ = nullptr;
  if (!entry) return;
  // Closing must close: the open entry's menu is hidden (a menu bar closes
  // its pull-downs), never shown again.
  if (entry->get_base_type() == 2) static_cast<container*>(entry)->close_menu();
}

// --- events -------------------------------------------------------------------------

void tolvi_interface::post_event(const event& e) {
  event_queue_.push_back(e);
  event_queue_.back().mouse_state = pointer_state_;
}

void tolvi_interface::post_event(event&& e) {
  event_queue_.push_back(std::move(e));
  event_queue_.back().mouse_state = pointer_state_;
}

void tolvi_interface::post_internal_event(event e, std::function<void(event&)> callback) {
  e.mouse_state = pointer_state_;
  internal_events_.emplace_back(std::move(e), std::move(callback));
}

}  // namespace ulra::tolvi

namespace ulra::tolvi {

void tolvi_interface::process_events() {
  // Work queued while a stage runs runs in the same call, round after round,
  // but a listener or callback that queues again every time it is called
  // would keep the UI thread here for ever: after `max_event_rounds` rounds
  // the rest waits for the next call (the next frame), and that is reported.
  bool cut_short = false;
  // Item callbacks: the moved batch first, each followed by whatever its
  // callable queued meanwhile (and so on), in order.
  std::vector<std::pair<event, std::function<void(event&)>>> batch;
  batch.swap(internal_events_);
  std::size_t rounds = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    auto& [e, callback] = batch[i];
    if (callback) callback(e);
    while (!internal_events_.empty()) {
      if (++rounds > max_event_rounds) {
        // Keep the rest of the batch in front of what it queued.
        std::vector<std::pair<event, std::function<void(event&)>>> rest(
            std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
            std::make_move_iterator(batch.end()));
        for (auto& queued : internal_events_) rest.push_back(std::move(queued));
        internal_events_.swap(rest);
        cut_short = true;
        break;
      }
      std::vector<std::pair<event, std::function<void(event&)>>> later;
      later.swap(internal_events_);
      for (auto& [le, lc] : later)
        if (lc) lc(le);
    }
    if (cut_short) break;
  }
  // As for the event queue below: the batch's buffer is kept for the next
  // frame when nothing is left over.
  if (internal_events_.empty()) {
    batch.clear();
    internal_events_.swap(batch);
  }
  // The event queue, the same way.
  for (rounds = 0; !event_queue_.empty(); ++rounds) {
    if (rounds == max_event_rounds) {
      cut_short = true;
      break;
    }
    std::vector<event> queue;
    queue.swap(event_queue_);
    for (const event& e : queue) dispatch_event(e);
    // The emptied buffer becomes the queue again: a steady flow of events
    // reuses one allocation instead of growing a new queue every frame.
    if (event_queue_.empty()) {
      queue.clear();
      event_queue_.swap(queue);
    }
  }
  if (cut_short) {
    if (const auto due = event_rounds_note_.due())
      log_warning << "tolvi_interface::process_events: events still queued after " << max_event_rounds
                  << " rounds; the rest waits for the next frame" << (due.suppressed ? due.note() : "");
  }
}

void tolvi_interface::dispatch_event(const event& e) {
  if (e.type == 38) {
    // A page switch for a paged container holding the page.
    const std::int32_t holder = get_top_container_of(e.i_value);
    if (holder != -1) check_item_type(get_top_container(holder), 37);
  }
  if (e.id == invalid_id) return;
  maximise_or_restore(e);
  if (event_function_) event_function_(e);
  else if (event_callback_) event_callback_(e);
  if (e.is_undoable()) record_undo(e);
}

void tolvi_interface::apply_event(const event& e) {
  ULRA_ASSERT(e.id != ::ulra::tolvi::invalid_id);
  for (item* it : get_items(e.id, 0))
    if (it->get_str_id() == e.string_id) it->apply_event(e);
  record_undo(e);
}

void tolvi_interface::record_undo(const event& e) {
  if (e.cue_trigger || !e.is_undoable() || !is_undo_enabled()) return;
  undo_manager* undo = undo_manager::instance();
  if (!undo->is_enable_ || undo->is_processing()) return;
  auto action = std::make_unique<undo_action>(this, "tolvi_action", e.event_name);
  std::ostringstream before;
  e.undo_event->write_xml(before);
  std::ostringstream after;
  e.redo_event->write_xml(after);
  action->set_undo_action_state(before.str());
  action->set_redo_action_state(after.str());
  undo->push_action(std::move(action));
}

// --- log window ---

void tolvi_interface::set_status_text(const std::string& text) {
  if (!status_bar_) return;
  if (item* field = status_bar_->find_first(static_cast<std::int32_t>(item_type::label))) field->set_label(text);
}

}  // namespace ulra::tolvi
