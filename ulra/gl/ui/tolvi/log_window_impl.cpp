#include "ulra/gl/ui/tolvi/log_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/network_log_manager.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t direction_vertical = 0;
constexpr std::int32_t direction_horizontal = 1;
constexpr std::int32_t align_left = 1;
constexpr std::int32_t align_top = 1;

constexpr std::int32_t type_of(item_type t) { return static_cast<std::int32_t>(t); }

constexpr std::int32_t local_server_skin_type = 18;
constexpr std::int32_t remote_server_skin_type = 123;
constexpr std::int32_t show_errors_skin_type = 15;
constexpr std::int32_t separator_height = 6;
constexpr std::int32_t server_name_width = 200;
constexpr std::int32_t min_message_width = 120;
// Margin and spacing of the window and of every part of the panel.
constexpr std::int32_t panel_margin = 2;
constexpr std::int32_t panel_spacing = 2;

constexpr std::uint8_t level_bit(std::int32_t level) { return static_cast<std::uint8_t>(level); }

// A plain untitled, unframed panel part that stacks its children.
widget* make_part(const std::string& label, std::int32_t id, std::int32_t direction) {
  auto* w = new widget(label, id, true, false, true);
  w->set_layout_direction(direction);
  w->set_alignment(align_left, align_top);
  w->set_margin(panel_margin);
  w->set_item_spacing(panel_spacing);
  return w;
}

line* make_separator(std::int32_t width) { return new line(width, separator_height, 1.0f, false, invalid_id); }

toggle* make_level_toggle(const std::string& text, std::int32_t id, bool state) {
  auto* t = new toggle(text, id, state);
  t->set_size(log_window::control_width, log_window::standard_item_size);
  return t;
}

toggle* make_auto_show_toggle(std::int32_t id, bool state, const std::string& tooltip) {
  auto* t = new toggle("", id, state);
  t->set_size(log_window::standard_item_size, log_window::standard_item_size);
  t->set_skin_type(log_window::auto_show_skin_type);
  t->set_tooltip(tooltip);
  return t;
}

// The network log's name of this system; empty without a transport.
std::string own_server_name(log_manager& manager) {
  const std::shared_ptr<log_transport> transport = manager.network_log().transport();
  return transport ? transport->own_name() : std::string();
}

}  // namespace

log_window::log_window(log_manager& manager) : manager_(manager), module_filter_(manager.root_name()) {}

// --- look-ups ---------------------------------------------------------------------

container* log_window::find_window() const {
  if (base_id_ == invalid_id) return nullptr;
  item* it = tolvi_interface::instance()->lookup_item(base_id_);
  return it && it->get_base_type() == 2 ? static_cast<container*>(it) : nullptr;
}

item* log_window::find_control(control offset, std::int32_t type) const {
  container* window = find_window();
  if (!window) return nullptr;
  return window->find_item(base_id_ + static_cast<std::int32_t>(offset), type);
}

container* log_window::find_container(control offset) const {
  item* it = find_control(offset, 0);
  return it && it->get_base_type() == 2 ? static_cast<container*>(it) : nullptr;
}

// --- colours ----------------------------------------------------------------------

rgba log_window::level_colour(std::int32_t level) {
  switch (level) {
    case log_level_warning:
      return {0.4, 0.4, 0.0, 1.0};
    case log_level_error:
      return {0.4, 0.0, 0.0, 1.0};
    case log_level_debug:
      return {0.0, 0.0, 0.4, 1.0};
    default:
      return {0.4, 0.4, 0.4, 1.0};
  }
}

std::int32_t log_window::level_skin_type(std::int32_t level) {
  switch (level) {
    case log_level_warning:
      return 18;
    case log_level_error:
      return 16;
    default:
      return 15;
  }
}

// --- building ---------------------------------------------------------------------

void log_window::build_tolvi(container* window) {
  if (!window) return;
  // The window is found again by its id every frame.
  if (!ULRA_ASSERT_MSG(window->get_id() != invalid_id, "the log window needs an id")) return;
  base_id_ = window->get_id();
  const auto id = [this](control c) { return base_id_ + static_cast<std::int32_t>(c); };
  const bit_field<std::uint32_t> bits = manager_.get_level_filter();

  // Building again replaces the panel rather than doubling its controls.
  window->remove_item_by_id(id(control::display), true);

  // The window keeps the size the product gave it; its parts stack down.
  window->lock_layout();
  window->set_auto_size(false);
  window->set_layout_direction(direction_vertical);
  window->set_alignment(align_left, align_top);
  window->set_margin(panel_margin);
  window->set_item_spacing(panel_spacing);
  window->unlock_layout(false);

  build_server_list(window);

  widget* options = make_part("Log Options", id(control::options), direction_vertical);
  widget* display = make_part("Logs Display Widget", id(control::display), direction_horizontal);
  options->lock_layout();

  auto* modules = new combo("Modules", id(control::modules));
  modules->set_size(combo_width, standard_item_size);
  combo_module_count_ = 0;
  options->add_item(modules);
  options->add_item(make_separator(combo_width));

  widget* error_pair = make_part("", invalid_id, direction_horizontal);
  error_pair->add_item(make_level_toggle("Errors", id(control::errors), bits.get_bit_value(level_bit(log_level_error))));
  error_pair->add_item(make_auto_show_toggle(id(control::auto_show_error), auto_show_on_error_,
                                             "Automatically show Logs window when an error occurs."));
  options->add_item(error_pair);

  widget* warning_pair = make_part("", invalid_id, direction_horizontal);
  warning_pair->add_item(
      make_level_toggle("Warnings", id(control::warnings), bits.get_bit_value(level_bit(log_level_warning))));
  warning_pair->add_item(make_auto_show_toggle(id(control::auto_show_warning), auto_show_on_warning_,
                                               "Automatically show Logs window when a warning occurs."));
  options->add_item(warning_pair);

  options->add_item(make_level_toggle("Infos", id(control::infos), bits.get_bit_value(level_bit(log_level_info))));
  options->add_item(
      make_level_toggle("Verbose", id(control::verbose), bits.get_bit_value(level_bit(log_level_verbose))));

  widget* recent = make_part("Recent Errors", id(control::recent_errors), direction_vertical);
  recent->add_item(make_separator(combo_width));
  auto* show_errors = new button("Show Errors", id(control::show_errors));
  show_errors->set_size(control_width, standard_item_size);
  show_errors->set_skin_type(show_errors_skin_type);
  const rgba red = level_colour(log_level_error);
  show_errors->set_colours(red, red);
  recent->add_item(show_errors);
  recent->item::set_visible(false);
  options->add_item(recent);

  options->add_item(make_separator(combo_width));
  auto* clear = new button("Clear Logs", id(control::clear_logs));
  clear->set_size(control_width, standard_item_size);
  options->add_item(clear);
  options->unlock_layout(true);

  display->add_item(options);
  window->add_item(display);

  refresh_module_combo();

  auto* messages = make_part("Log Messages", id(control::messages), direction_vertical);
  messages->set_auto_size(false);
  display->add_item(messages);
  last_inner_width_ = 0;
  fit_message_list();
  layout_messages();
}

void log_window::build_server_list(container* window) {
  if (!window) return;
  const auto id = [this](control c) { return base_id_ + static_cast<std::int32_t>(c); };
  const auto find = [window, &id](control c, std::int32_t type) {
    return window->find_item(id(c), type);
  };

  auto* area = static_cast<container*>(find(control::server_area, type_of(item_type::widget)));
  if (!area) {
    area = make_part("Connected Servers", id(control::server_area), direction_vertical);
    // Above the log display, wherever the window is in its building.
    window->insert_item(0, area);
  }
  auto* row = static_cast<container*>(find(control::server_row, type_of(item_type::widget)));
  if (!row) {
    row = make_part("Horizontal List Items Widget", id(control::server_row), direction_horizontal);
    area->add_item(row);
  }
  auto* list_part = static_cast<container*>(find(control::list_widget, type_of(item_type::widget)));
  if (!list_part) {
    list_part = make_part("List Widget", id(control::list_widget), direction_vertical);
    row->add_item(list_part);
  }
  auto* toggles = static_cast<container*>(find(control::visibility_widget, type_of(item_type::widget)));
  if (!toggles) {
    toggles = make_part("Visibility Widget", id(control::visibility_widget), direction_vertical);
    row->add_item(toggles);
  }
  auto* servers = static_cast<list*>(find(control::servers, type_of(item_type::list)));
  if (!servers) {
    servers = new list("Active Servers", id(control::servers), true, false, true);
    servers->set_items_size(server_name_width, standard_item_size);
    list_part->add_item(servers);
  } else {
    servers->clear_rows();
  }
  toggles->clear();

  const std::shared_ptr<log_transport> transport = manager_.network_log().transport();
  const std::string own = transport ? transport->own_name() : std::string();
  const std::vector<std::string> names = transport ? transport->server_names() : std::vector<std::string>();

  servers->lock_layout();
  toggles->lock_layout();
  for (const std::string& name : names) {
    const bool local = name == own;
    auto* entry = new list_item(local ? "(local) " + name : name, servers->get_row_count());
    entry->set_skin_type(transport->is_unreachable(name) ? local_server_skin_type : remote_server_skin_type);
    servers->add_item(entry);

    auto* visibility = new toggle(name + " " + own, id(control::visibility), local || transport->has_destination(name, own));
    const rgba white{1.0, 1.0, 1.0, 1.0};
    visibility->set_colours(white, white);
    visibility->set_skin_type(visibility_skin_type);
    visibility->set_size(standard_item_size, standard_item_size);
    visibility->set_tooltip("Hide/Show Logs from server");
    visibility->set_enabled(!local);
    toggles->add_item(visibility);
  }
  servers->unlock_layout(true);
  toggles->unlock_layout(true);

  fit_message_list();
  layout_messages();
}

// --- per frame ----------------------------------------------------------------------

void log_window::update_tolvi() {
  container* window = find_window();
  if (!window) return;
  monitoring::profile_scope profile("log_manager::update_tolvi", false);

  if (manager_.exchange_servers_changed(false)) {
    build_server_list(window);
    last_shown_ = -1;
    if (!window->is_shown()) return;
  }

  if (check_new_records(log_level_error, last_error_check_)) {
    show_recent_errors(true);
    if (auto_show_on_error_) {
      admit_level(log_level_error);
      window->item::set_visible(true);
    }
  }
  if (auto_show_on_warning_ && check_new_records(log_level_warning, last_warning_check_)) {
    admit_level(log_level_warning);
    window->item::set_visible(true);
  }

  if (!window->is_shown()) return;
  refresh_module_combo();
  refresh_level_toggles();
  refresh_messages();
}

bool log_window::check_new_records(std::int32_t level, std::int64_t& last_check) {
  // The newest number is read first: a record logged during the query is
  // found by the next frame's check rather than skipped by this one.
  const std::uint64_t next = manager_.next_sequence_number();
  if (next == 0) return false;
  const std::vector<log_record> found = manager_.get_messages_since("", 1u << level, last_check + 1);
  const auto newest = static_cast<std::int64_t>(next) - 1;
  const bool any = std::any_of(found.begin(), found.end(), [newest](const log_record& r) {
    return static_cast<std::int64_t>(r.sequence_number) <= newest;
  });
  last_check = std::max(last_check, newest);
  return any;
}

void log_window::admit_level(std::int32_t level) {
  if (manager_.get_level_filter().get_bit_value(level_bit(level))) return;
  manager_.set_level_filter_bit(level_bit(level), true);
  last_shown_ = -1;
}

void log_window::refresh_module_combo() {
  auto* modules = static_cast<combo*>(find_control(control::modules, type_of(item_type::combo)));
  if (!modules) return;
  if (manager_.module_count() == combo_module_count_) {
    const combo_entry* selected = modules->selected_entry();
    if (!selected || selected->text != module_filter_) modules->select_text(module_filter_);
    return;
  }
  const std::vector<std::string> names = manager_.get_modules();
  combo_module_count_ = names.size();
  modules->clear();
  for (std::size_t i = 0; i < names.size(); ++i) modules->add_entry(names[i], static_cast<std::int32_t>(i));
  modules->select_text(module_filter_);
}

void log_window::refresh_level_toggles() {
  const bit_field<std::uint32_t> bits = manager_.get_level_filter();
  const std::pair<control, std::int32_t> toggles[] = {
      {control::errors, log_level_error}, {control::warnings, log_level_warning}, {control::infos, log_level_info}};
  for (const auto& [offset, level] : toggles)
    if (auto* t = static_cast<toggle*>(find_control(offset, type_of(item_type::toggle))))
      t->set_state(bits.get_bit_value(level_bit(level)));
}

bool log_window::record_shown(const log_record& record, const std::string& own_name) const {
  // Without a transport every record is this system's own.
  if (own_name.empty() || record.server_name.empty() || record.server_name == own_name) return true;
  const std::shared_ptr<log_transport> transport = manager_.network_log().transport();
  return !transport || transport->has_destination(record.server_name, own_name);
}

void log_window::refresh_messages() {
  container* lines = find_container(control::messages);
  if (!lines) return;
  const bool rebuild = last_shown_ < 0;

  const std::uint64_t next = manager_.next_sequence_number();
  std::vector<log_record> taken =
      manager_.get_messages_since(module_filter_, manager_.get_level_filter().value(), last_shown_ + 1);
  // Records numbered from `next` on are left for the next frame, which
  // starts after the number noted here.
  std::erase_if(taken, [next](const log_record& r) { return r.sequence_number >= next; });
  if (next > 0) last_shown_ = std::max(last_shown_, static_cast<std::int64_t>(next) - 1);
  if (!rebuild && taken.empty()) return;  // the usual frame: no layout

  // The view follows new lines while the operator has it at the end; one
  // reading older lines keeps them in place.
  const bool follow = rebuild || !lines->is_vertical_scroll_shown() || lines->get_vertical_scroll_value() >= 1.0;
  lines->lock_layout();
  if (rebuild) lines->clear(false);
  if (!taken.empty()) {
    const std::string own = own_server_name(manager_);
    const std::int32_t width = last_inner_width_;
    for (const log_record& record : taken) {
      if (!record_shown(record, own)) continue;
      auto* text = new label(log_manager::format_line(record), invalid_id);
      text->set_auto_size(false);
      text->set_size(width, line_height);
      const rgba colour = level_colour(record.level);
      text->set_colours(colour, colour);
      text->set_skin_type(level_skin_type(record.level));
      lines->add_item(text);
    }
    tolvi_interface::instance()->set_status_text(log_manager::format_line(taken.back()));

    const std::int64_t cap = std::int64_t{level_count} * manager_.max_num_messages_per_log_level();
    if (lines->get_item_count() > cap)
      lines->remove_item_range(0, static_cast<std::int32_t>(lines->get_item_count() - cap));
  }
  lines->unlock_layout(true);
  if (follow) lines->set_vertical_scroll(1.0);
}

// --- events -------------------------------------------------------------------------

void log_window::full_refresh() {
  last_shown_ = -1;
  update_tolvi();
}

void log_window::on_event(const event& e) {
  if (base_id_ == invalid_id) return;
  // Ids of replayed or remote events may be anything: the difference is
  // taken without overflow, and an offset no control has is ignored.
  const std::int64_t difference = std::int64_t{e.id} - base_id_;
  if (difference < 0 || difference > static_cast<std::int64_t>(control::verbose)) return;
  const auto offset = static_cast<control>(difference);
  const event_kind kind = e.kind();
  const auto set_level = [&](std::int32_t level) {
    if (kind != event_kind::value_changed) return;
    manager_.set_level_filter_bit(level_bit(level), e.b_value);
    full_refresh();
  };
  switch (offset) {
    case control::modules:
      if (kind != event_kind::selection_changed) return;
      module_filter_ = e.s_value;
      full_refresh();
      break;
    case control::errors:
      set_level(log_level_error);
      break;
    case control::warnings:
      set_level(log_level_warning);
      break;
    case control::infos:
      set_level(log_level_info);
      break;
    case control::verbose:
      set_level(log_level_verbose);
      break;
    case control::auto_show_error:
      if (kind == event_kind::value_changed) auto_show_on_error_ = e.b_value;
      break;
    case control::auto_show_warning:
      if (kind == event_kind::value_changed) auto_show_on_warning_ = e.b_value;
      break;
    case control::show_errors: {
      if (kind != event_kind::activated) return;
      module_filter_ = manager_.root_name();
      bit_field<std::uint32_t> bits = manager_.get_level_filter();
      bits.set_bit_value(level_bit(log_level_error), true);
      for (std::int32_t level : {log_level_warning, log_level_info, log_level_verbose, log_level_debug})
        bits.set_bit_value(level_bit(level), false);
      manager_.set_level_filter(bits);
      show_recent_errors(false);
      full_refresh();
      break;
    }
    case control::clear_logs:
      if (kind != event_kind::activated) return;
      show_recent_errors(false);
      manager_.clear_messages();
      last_shown_ = -1;
      update_tolvi();
      break;
    case control::visibility: {
      if (kind != event_kind::value_changed) return;
      // The toggle's text is "<other system> <this system>".
      const std::string& text = e.event_name;
      const std::size_t blank = text.find(' ');
      const std::string server = text.substr(0, blank);
      std::string own;
      if (blank != std::string::npos) {
        const std::size_t end = text.find(' ', blank + 1);
        own = text.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
      }
      if (const std::shared_ptr<log_transport> transport = manager_.network_log().transport())
        transport->set_destination(server, own, e.b_value);
      full_refresh();
      break;
    }
    case control::messages:
      if (kind == event_kind::resized) layout_messages();
      break;
    case control::window:
      // The operator resized the window: the lines follow.
      if (kind == event_kind::resized) {
        fit_message_list();
        layout_messages();
      }
      break;
    default:
      break;
  }
}

void log_window::set_filter(const std::string& module_prefix, std::uint32_t level_bits) {
  module_filter_ = module_prefix;
  manager_.set_level_filter(bit_field<std::uint32_t>(level_bits));
  if (base_id_ == invalid_id) return;
  full_refresh();
}

// --- the window -------------------------------------------------------------------

bool log_window::is_window_visible() const {
  const container* window = find_window();
  return window && window->is_visible();
}

bool log_window::is_window_on_top() const {
  if (base_id_ == invalid_id) return false;
  const container* front = tolvi_interface::instance()->get_front_container();
  return front && front == find_window();
}

void log_window::set_window_visible(bool visible, bool bring_to_front) {
  container* window = find_window();
  if (!window) return;
  if (bring_to_front)
    window->set_visible(visible);
  else
    window->item::set_visible(visible);
}

// --- geometry -----------------------------------------------------------------------

bool log_window::fit_message_list() {
  container* window = find_window();
  container* options = find_container(control::options);
  container* display = find_container(control::display);
  container* lines = find_container(control::messages);
  if (!window || !options || !display || !lines) return false;
  // The lines take the room the option column leaves beside it and the
  // server list leaves above, and at least the column's height.
  const std::int32_t room_x =
      window->get_width() - 2 * panel_margin - 2 * panel_margin - options->get_width() - panel_spacing;
  const container* area = find_container(control::server_area);
  const std::int32_t room_y = window->get_height() - window->get_title_bar_size().y - 2 * panel_margin -
                              (area && area->is_visible() ? area->get_height() + panel_spacing : 0) -
                              2 * panel_margin;
  const ivec2 size{std::max(min_message_width, room_x), std::max({options->get_height(), line_height, room_y})};
  if (lines->get_size() == size) return false;
  lines->set_size(size);
  return true;
}

void log_window::show_recent_errors(bool shown) {
  container* options = find_container(control::options);
  if (!options) return;
  item* recent = options->find_item(base_id_ + static_cast<std::int32_t>(control::recent_errors),
                                    type_of(item_type::widget));
  if (!recent || recent->is_visible() == shown) return;
  recent->item::set_visible(shown);
  if (fit_message_list()) layout_messages();
}

void log_window::layout_messages() {
  container* lines = find_container(control::messages);
  if (!lines) return;
  const std::int32_t inner = std::max(0, lines->get_width() - 2 * panel_margin - standard_item_size);
  if (inner != last_inner_width_) {
    last_inner_width_ = inner;
    lines->lock_layout();
    for (item* line_item : lines->get_items()) line_item->set_size(inner, line_item->get_height());
    lines->unlock_layout(true);
  }
  if (container* area = find_container(control::server_area)) area->set_width(lines->get_width());
}

}  // namespace ulra::tolvi
