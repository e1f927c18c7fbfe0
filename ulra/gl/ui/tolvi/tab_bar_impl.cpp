// The tab widget's bar: built once by the first layout, refreshed from the
// pages by every layout, arranged to the tab widget's width, and the
// handlers of its buttons, tab list and combo box.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tab_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t scroll_left_skin = 75;
constexpr std::int32_t scroll_right_skin = 76;
constexpr std::int32_t new_tab_skin = 77;
constexpr std::int32_t tab_skin = 78;
constexpr std::int32_t docked_side_skin = 101;
constexpr std::int32_t floating_side_skin = 102;
constexpr std::int32_t scroll_never = 1;
constexpr std::int32_t stack_horizontal = 1;
constexpr std::int32_t stack_grid = 2;

// A panel of the bar: no scroll bars (the tab row is clipped and scrolled
// by the buttons), no margin, children side by side.
class bar_panel : public widget {
 public:
  explicit bar_panel(bool fixed_placement) : widget("", invalid_id, true, false, true) {
    horizontal_scroll_policy_ = scroll_never;
    vertical_scroll_policy_ = scroll_never;
    set_margin(0);
    set_item_spacing(0);
    set_layout_direction(stack_horizontal);
    if (fixed_placement) set_placement(0);
  }
};

std::int32_t visible_width(const item* it) { return it && it->is_visible() ? it->get_width() : 0; }

}  // namespace

// Callbacks reach the tab widget only while it lives.
struct tab_widget_callbacks {
  template <class F>
  static std::function<void(event&)> make(const std::shared_ptr<tab_widget*>& alive, F f) {
    std::weak_ptr<tab_widget*> weak = alive;
    return [weak, f](event& e) {
      if (const std::shared_ptr<tab_widget*> self = weak.lock()) f(**self, e);
    };
  }
};

void tab_widget::build_tab_bar() {
  const bool was_locked = layout_lock_;
  layout_lock_ = true;
  auto* bar = new bar_panel(true);
  bar->set_draw_background(true);
  bar->set_position(0, get_title_bar_size().y + 2);

  auto make_button = [&](std::int32_t skin, auto handler) {
    auto* b = new button("default button", invalid_id);
    b->set_skin_type(skin);
    b->set_visible(false);
    b->set_callback(tab_widget_callbacks::make(alive_, handler));
    return b;
  };
  scroll_left_button_ = make_button(scroll_left_skin, [](tab_widget& t, event&) { t.scroll_tabs(false); });
  scroll_right_button_ = make_button(scroll_right_skin, [](tab_widget& t, event&) { t.scroll_tabs(true); });
  new_tab_button_ = make_button(new_tab_skin, [](tab_widget& t, event&) { t.on_new_tab(); });

  auto* strip = new bar_panel(false);
  tab_strip_ = strip;

  tab_list_ = new list("", invalid_id, true, false, false);
  tab_list_->set_margin(0);
  tab_list_->set_item_spacing(0);
  tab_list_->set_layout_direction(stack_horizontal);
  tab_list_->set_placement(0);
  tab_list_->set_callback(tab_widget_callbacks::make(alive_, [](tab_widget& t, event& e) { t.on_tab_list_event(e); }));
  tab_list_->set_editable(editable_tabs_);
  if (reorderable_tabs_) {
    tab_list_->set_items_draggable(true);
    tab_list_->set_allow_internal_drops(true);
    tab_list_->set_nest_on_ctrl_drop(true);
  }
  tab_list_->set_rows_contextual_menu(tab_contextual_menu_);
  strip->container::add_item(tab_list_);

  page_combo_ = new combo("", invalid_id);
  page_combo_->set_callback(tab_widget_callbacks::make(alive_, [](tab_widget& t, event& e) { t.on_combo_event(e); }));

  bar->container::add_item(scroll_left_button_);
  bar->container::add_item(strip);
  bar->container::add_item(scroll_right_button_);
  bar->container::add_item(new_tab_button_);
  bar->container::add_item(page_combo_);
  header_ = bar;
  container::add_item(bar);
  layout_lock_ = was_locked;
}

void tab_widget::set_side_button(std::int32_t index) {
  if (!tab_list_) return;
  const std::int32_t row = tab_list_->index_of_custom_id(index);
  if (list_item* entry = tab_list_->list_item_at(row)) {
    const widget* page = get_page(index);
    entry->set_side_button(true, page_docked(page) ? docked_side_skin : floating_side_skin);
  }
}

void tab_widget::rebuild_tab_bar() {
  if (!header_) build_tab_bar();
  const bool list_locked = tab_list_->is_layout_locked();
  tab_list_->lock_layout();
  std::int32_t m = 0;
  for (std::int32_t i = 0; i < get_page_count(); ++i) {
    widget* page = pages_[static_cast<std::size_t>(i)];
    if (!page_held(page) || !page->is_enabled()) continue;
    list_item* entry = tab_list_->list_item_at(m);
    // A row standing for another page (pages were removed) goes with the
    // rows after it.
    if (entry && tab_list_->record_at(m)->custom_id != i) {
      tab_list_->remove_rows(m, -1);
      entry = nullptr;
    }
    if (!entry) {
      entry = new list_item(page->get_label(), i);
      entry->set_skin_type(tab_skin);
      entry->set_size(tab_strip_width_, entry->get_height());
      tab_list_->add_item(entry);
      entry->set_editable(editable_tabs_);
    }
    entry->set_tooltip(page->get_tooltip());
    if (entry->get_label() != page->get_label()) entry->set_label(page->get_label());
    entry->set_side_button(true, page_docked(page) ? docked_side_skin : floating_side_skin);
    entry->set_state(i == current_tab_id_);
    ++m;
  }
  if (m < tab_list_->get_row_count()) tab_list_->remove_rows(m, -1);
  tab_list_->set_selected(tab_list_->index_of_custom_id(current_tab_id_));
  tab_list_->set_layout_direction(tab_layout_mode_ == 1 ? stack_grid : stack_horizontal);
  if (list_locked) tab_list_->lock_layout();
  else tab_list_->unlock_layout(true);

  // The combo lists the same pages; the current one is chosen.
  page_combo_->clear();
  for (std::int32_t r = 0; r < tab_list_->get_row_count(); ++r)
    if (const list_item* entry = tab_list_->list_item_at(r)) page_combo_->add_entry(entry->get_label(), entry->get_custom_id());
  if (page_combo_->size() > 0 && page_combo_->selected_index() < 0) page_combo_->set_selected_index(0);
  page_combo_->select_value(current_tab_id_);

  std::int32_t width = tab_strip_width_;
  if (tab_layout_mode_ == 0) {
    page_combo_->set_visible(show_page_combo_);
    new_tab_button_->set_visible(show_new_tab_button_);
    width = fit_to_tabs_ ? tab_list_->get_width()
                         : tab_strip_width_ + visible_width(scroll_left_button_) + visible_width(scroll_right_button_);
    width += visible_width(page_combo_) + visible_width(new_tab_button_);
  } else {
    if (tab_columns_ > 0) {
      const std::int64_t row_width = tab_list_->get_row_count() > 0 ? tab_list_->row_widget_at(0)->get_width()
                                                                       : tab_strip_width_;
      width = static_cast<std::int32_t>(std::min<std::int64_t>(
          std::max<std::int64_t>(tab_strip_width_, tab_columns_ * row_width + 20), std::int64_t{state_format::max_pixels}));
      tab_strip_->set_min_size(width, tab_strip_->get_min_size().y);
      tab_strip_->set_max_size(width, tab_strip_->get_max_size().y);
      tab_list_->set_min_size(width, tab_list_->get_min_size().y);
      tab_list_->set_max_size(width, tab_list_->get_max_size().y);
    }
    page_combo_->set_visible(false);
    new_tab_button_->set_visible(false);
    scroll_left_button_->set_visible(false);
    scroll_right_button_->set_visible(false);
  }
  min_size_.x = width;
}

void tab_widget::arrange_tab_bar() {
  if (!header_) return;
  const std::int32_t w = size_.x;
  const bool bar_locked = header_->is_layout_locked();
  header_->lock_layout();
  header_->set_position(0, get_title_bar_size().y + 2);
  header_->set_min_size(w, header_->get_min_size().y);
  header_->set_max_size(w, header_->get_max_size().y);
  if (tab_layout_mode_ == 0) {
    const std::int32_t list_w = tab_list_->get_width();
    const std::int32_t extras = visible_width(page_combo_) + visible_width(new_tab_button_);
    if (w < list_w + extras) {
      scroll_left_button_->set_visible(true);
      scroll_right_button_->set_visible(true);
      const std::int32_t holder_w =
          std::max(0, w - scroll_left_button_->get_width() - scroll_right_button_->get_width() - extras);
      tab_strip_->set_min_size(holder_w, tab_strip_->get_min_size().y);
      tab_strip_->set_max_size(holder_w, tab_strip_->get_max_size().y);
      // The row never ends before the strip's right edge.
      const std::int32_t offset = std::min(tab_scroll_, std::max(0, list_w - holder_w));
      tab_list_->set_position(-offset, 0);
    } else {
      scroll_left_button_->set_visible(false);
      scroll_right_button_->set_visible(false);
      tab_strip_->set_min_size(list_w, tab_strip_->get_min_size().y);
      tab_strip_->set_max_size(list_w, tab_strip_->get_max_size().y);
      tab_list_->set_position(0, 0);
    }
  } else {
    tab_list_->set_position(0, 0);
    if (tab_columns_ <= 0) {
      tab_strip_->set_min_size(w, tab_strip_->get_min_size().y);
      tab_strip_->set_max_size(w, tab_strip_->get_max_size().y);
      tab_list_->set_min_size(w, tab_list_->get_min_size().y);
      tab_list_->set_max_size(w, tab_list_->get_max_size().y);
      tab_list_->update_layout();
    }
  }
  tab_strip_->update_layout();
  if (bar_locked) header_->lock_layout();
  else header_->unlock_layout(true);
}

void tab_widget::scroll_tabs(bool forward) {
  if (!header_) return;
  const std::int64_t step = tab_strip_width_;
  std::int64_t offset = tab_scroll_;
  if (forward) {
    offset += step;
    const std::int64_t end = std::int64_t{tab_list_->get_width()} - tab_strip_->get_width();
    if (tab_list_->get_width() - offset < tab_strip_->get_width()) offset = std::max<std::int64_t>(0, end);
  } else {
    offset = std::max<std::int64_t>(0, offset - step);
  }
  tab_scroll_ = static_cast<std::int32_t>(offset);
  tab_list_->set_placement(0);
  tab_list_->set_position(-tab_scroll_, 0);
}

// --- handlers ------------------------------------------------------------------------

event tab_widget::own_event(const event& from) const {
  event e = from;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_name = label_;
  return e;
}

void tab_widget::on_new_tab() {
  event e = make_event(event_kind::activated);
  raise_event(std::move(e));
}

void tab_widget::on_combo_event(const event& e) {
  if (e.kind() != event_kind::selection_changed || !get_page(e.i_value)) return;
  select_page(e.i_value);
  event out = make_event(event_kind::selection_changed);
  out.i_value = current_tab_id_;
  out.value_type = static_cast<std::int32_t>(value_kind::integer);
  raise_event(std::move(out));
}

void tab_widget::on_tab_list_event(const event& e) {
  const std::int32_t p = e.caller_id;
  widget* page = get_page(p);
  if (page && !page_held(page)) page = nullptr;
  switch (e.kind()) {
    case event_kind::selection_changed: {
      if (!page) return;
      const std::int32_t pressed = tolvi_interface::instance()->get_mouse_button();
      if (pressed != static_cast<std::int32_t>(pointer_button_code::left) &&
          pressed != static_cast<std::int32_t>(pointer_button_code::middle)) {
        // A right click shows the tab's menu without switching.
        tab_list_->set_selected(tab_list_->index_of_custom_id(current_tab_id_));
      } else if (drop_down_pages_ && p == current_tab_id_ && page_docked(page)) {
        page->set_visible(!page->is_visible());
        update_layout();
      } else {
        select_page(p);
      }
      event out = own_event(e);
      out.i_value = current_tab_id_;
      out.caller_string_id = std::to_string(p);
      if (const widget* current = get_page(current_tab_id_)) out.caller_id = current->get_id();
      raise_event(std::move(out));
      return;
    }
    case event_kind::text_validated: {
      if (!page) return;
      page->set_label(e.s_value);
      event out = own_event(e);
      out.i_value = p;
      out.caller_id = page->get_id();
      raise_event(std::move(out));
      tab_list_->set_selected(tab_list_->index_of_custom_id(current_tab_id_));
      update_layout();
      return;
    }
    case event_kind::cell_action: {
      event out(get_type(), id_);
      out.set_kind(event_kind::cell_action);
      out.string_id = str_id_;
      out.a_data = e.a_data;
      out.c_data = e.c_data;
      if (!e.l_value.empty()) out.l_value = {e.l_value.back()};
      out.l_value_ids = {e.l_value_ids.empty() ? -1 : e.l_value_ids.front()};
      raise_event(std::move(out));
      return;
    }
    case event_kind::activated: {
      if (!page) return;
      set_page_floating(p, page_docked(page));
      event out = own_event(e);
      out.i_value = p;
      out.caller_id = page->get_id();
      raise_event(std::move(out));
      return;
    }
    default: return;
  }
}

// --- settings reached through the bar ------------------------------------------------

void tab_widget::set_tabs_editable(bool flag) {
  editable_tabs_ = flag;
  if (tab_list_) tab_list_->set_editable(flag);
}

void tab_widget::set_tabs_contextual_menu(std::shared_ptr<container> menu) {
  tab_contextual_menu_ = std::move(menu);
  if (tab_list_) tab_list_->set_rows_contextual_menu(tab_contextual_menu_);
}

void tab_widget::set_list_margin(std::int32_t margin) {
  if (tab_list_) tab_list_->set_margin(margin);
}

void tab_widget::set_tab_enabled(std::int32_t index, bool flag) {
  if (!tab_list_) return;
  if (container* row = tab_list_->row_widget_at(index)) row->set_enabled(flag);
}

void tab_widget::set_new_tab_button_enabled(bool flag) {
  if (new_tab_button_) new_tab_button_->set_enabled(flag);
}

void tab_widget::set_tab_skin_type(std::int32_t index, std::int32_t type) {
  if (!tab_list_) return;
  if (list_item* entry = tab_list_->list_item_at(index)) entry->set_skin_type(type);
}

void tab_widget::edit_tab_title(std::int32_t index) {
  if (!tab_list_) return;
  list_item* entry = tab_list_->list_item_at(index);
  if (!entry || !entry->is_editable()) return;
  tab_list_->set_selected(index);
  entry->start_label_edit();
}

}  // namespace ulra::tolvi
