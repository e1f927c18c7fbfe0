// The tab widget's pages: adding, selecting, floating and docking, removing,
// the floating pages' events, layout, replay and the tag-format state. The
// bar lives in tab_bar_impl.cpp.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tab_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// Close-button pictures: the close cross of a docked page, the pin of a
// floating one.
constexpr std::int32_t docked_close_skin = 12;
constexpr std::int32_t floating_close_skin = 13;

// A decimal page index as a floating page's string id carries it; -1 for
// anything else.
std::int32_t parse_index(const std::string& text) {
  std::int32_t v = -1;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || text.empty()) return -1;
  return v;
}

std::string underscored(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

tab_widget::tab_widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
                       ivec2 position, bool reorderable_tabs)
    : container(label, id, visible, has_title_bar, fixed, position),
      reorderable_tabs_(reorderable_tabs),
      alive_(std::make_shared<tab_widget*>(this)) {
  set_margin(0);
  update_layout();
  set_item_spacing(0);
  update_layout();
  update_layout();
}

tab_widget::~tab_widget() {
  // The queued callbacks of the bar and of floating pages find the token
  // gone from here on.
  alive_.reset();
  detach_floating_pages();
  pages_.clear();
  current_page_ = nullptr;
}

void tab_widget::detach_floating_pages() {
  for (widget* page : pages_) {
    if (page_docked(page) || !page_held(page)) continue;
    page->set_callback(nullptr);
    if (page->get_owner_tab_widget() == this) page->set_owner_tab_widget(nullptr);
  }
}

bool tab_widget::page_docked(const widget* page) const {
  return page && std::find(items_.begin(), items_.end(), static_cast<const item*>(page)) != items_.end();
}

bool tab_widget::page_held(const widget* page) const {
  if (page_docked(page)) return true;
  // Compared, never dereferenced: a page deleted meanwhile is no longer in
  // the root's list.
  if (!page || !tolvi_interface::exists()) return false;
  const std::vector<container*>& tops = tolvi_interface::instance()->get_top_containers();
  return std::find(tops.begin(), tops.end(), static_cast<const container*>(page)) != tops.end();
}

void tab_widget::release_page(widget* page) {
  if (page_docked(page)) {
    delete page;  // leaves the children on destruction
  } else if (page_held(page)) {
    tolvi_interface::instance()->remove_container(page, true);
  }
}

void tab_widget::drop_tab_bar() {
  if (!header_) return;
  container* bar = header_;
  header_ = tab_strip_ = nullptr;
  scroll_left_button_ = scroll_right_button_ = new_tab_button_ = nullptr;
  tab_list_ = nullptr;
  page_combo_ = nullptr;
  container::remove_item(bar, true);
}

// --- pages -----------------------------------------------------------------------------

void tab_widget::add_page(widget* page) {
  if (!page) return;
  page->set_title_bar_visible(false);
  page->set_fixed(true);
  page->update_layout();
  page->set_visible(false);
  page->set_owner_tab_widget(this);
  pages_.push_back(page);
  container::add_item(page);
  if (!current_page_) select_page(0);
  update_layout();
}

void tab_widget::add_item(item* it) {
  if (!it) return;
  if (it->get_type() != static_cast<std::int32_t>(item_type::widget)) {
    ULRA_ASSERT_MSG(false, "tab_widget::add_item : only widgets become pages");
    delete it;
    return;
  }
  add_page(static_cast<widget*>(it));
}

void tab_widget::add_items(std::vector<item*>& list) {
  std::vector<item*> taken;
  taken.swap(list);
  for (item* it : taken) add_item(it);
}

widget* tab_widget::new_page(const std::string& name) {
  auto* page = new widget(name, invalid_id, true, false, false);
  add_page(page);
  return page;
}

widget* tab_widget::get_page(std::int32_t index) const {
  if (index < 0 || index >= get_page_count()) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

bool tab_widget::is_page_detached(std::int32_t index) const {
  const widget* page = get_page(index);
  return page && !page_docked(page) && page_held(page);
}

void tab_widget::remove_page(std::int32_t index) {
  if (widget* page = get_page(index)) {
    if (page == current_page_) current_page_ = nullptr;
    if (index == current_tab_id_) current_tab_id_ = -1;
    pages_.erase(pages_.begin() + index);
    // The current page moved down with the others: its index follows it.
    if (current_page_) {
      const auto at = std::find(pages_.begin(), pages_.end(), current_page_);
      current_tab_id_ = at == pages_.end() ? -1 : static_cast<std::int32_t>(at - pages_.begin());
    }
    // Floating pages after it carry their new index as string id.
    for (std::size_t i = static_cast<std::size_t>(index); i < pages_.size(); ++i)
      if (!page_docked(pages_[i]) && page_held(pages_[i])) pages_[i]->set_str_id(std::to_string(i), false, true);
    release_page(page);
  }
  update_layout();
}

void tab_widget::clear(bool) {
  current_tab_id_ = -1;
  current_page_ = nullptr;
  std::vector<widget*> former;
  former.swap(pages_);
  for (widget* page : former) release_page(page);
  update_layout();
}

void tab_widget::select_page(std::int32_t index) {
  widget* page = get_page(index);
  if (!page || !page_held(page)) return;
  tolvi_interface* root = tolvi_interface::instance();
  if (index == current_tab_id_) {
    current_page_ = page;
    if (!page_docked(page)) {
      page->show();
      page->set_opacity(1.0f);
      root->set_foreground_container(page);
    }
    return;
  }
  for (widget* p : pages_) {
    if (!page_docked(p)) continue;
    p->hide();
    p->set_opacity(0.0f);
  }
  current_tab_id_ = index;
  current_page_ = page;
  page->show();
  page->set_opacity(1.0f);
  if (!page_docked(page)) root->set_foreground_container(page);
  if (tab_list_) {
    tab_list_->set_selected(tab_list_->index_of_custom_id(index));
    if (page_combo_) page_combo_->select_value(index);
  }
  update_layout();
}

void tab_widget::select_next_tab(bool wrap) {
  const std::int32_t n = get_page_count();
  if (n == 0) return;
  if (wrap) select_page((current_tab_id_ + 1) % n);
  else select_page(std::min(current_tab_id_ + 1, n - 1));
}

void tab_widget::set_page_floating(std::int32_t index, bool floating) {
  widget* page = get_page(index);
  if (!page || !page_held(page)) return;
  const bool docked = page_docked(page);
  tolvi_interface* root = tolvi_interface::instance();
  if (floating && docked) {
    container::remove_item(page, false);
    page->set_title_bar_visible(true);
    page->update_layout();
    page->set_fixed(false);
    page->set_closable(true, floating_close_skin);
    page->set_minimizable(true);
    page->show();
    page->set_opacity(1.0f);
    page->set_str_id(std::to_string(index), false, true);
    std::weak_ptr<tab_widget*> weak = alive_;
    page->set_callback([weak](event& e) {
      if (const std::shared_ptr<tab_widget*> self = weak.lock()) (*self)->on_page_event(e);
    });
    set_side_button(index);
    root->add_container(page);
    update_layout();
  } else if (!floating && !docked) {
    root->remove_container(page, false);
    page->set_callback(nullptr);
    page->set_fixed(true);
    page->set_title_bar_visible(false);
    page->update_layout();
    page->set_closable(false, docked_close_skin);
    page->set_minimizable(false);
    page->expand();
    page->hide();
    container::add_item(page);
    set_side_button(index);
    current_tab_id_ = -1;
    select_page(index);
    show();
    if (container* top = get_topmost_container(this); top && top != page) root->set_foreground_container(top);
  }
}

void tab_widget::toggle_page_docking(std::int32_t id) {
  for (std::int32_t i = 0; i < get_page_count(); ++i) {
    widget* page = pages_[static_cast<std::size_t>(i)];
    if (!page_held(page) || page->get_id() != id) continue;
    set_page_floating(i, !is_page_detached(i));
    return;
  }
}

void tab_widget::on_page_event(const event& e) {
  if (e.kind() != event_kind::closed) {
    raise_event(e);
    return;
  }
  // The page that closed is found by its string id; a page moved meanwhile
  // is found by its id among the floating pages instead.
  std::int32_t index = parse_index(e.string_id);
  const widget* named = get_page(index);
  if (!named || page_docked(named) || !page_held(named) || named->get_id() != e.id) {
    index = -1;
    for (std::int32_t i = 0; i < get_page_count() && index < 0; ++i) {
      const widget* p = pages_[static_cast<std::size_t>(i)];
      if (!page_docked(p) && page_held(p) && p->get_str_id() == e.string_id && p->get_id() == e.id) index = i;
    }
  }
  set_page_floating(index, false);
  event out = e;
  out.type = get_type();
  out.id = id_;
  out.event_type = static_cast<std::int32_t>(event_kind::closed);
  out.i_value = index;
  out.caller_string_id = e.string_id;
  if (const widget* page = get_page(index)) out.caller_id = page->get_id();
  out.string_id = str_id_;
  raise_event(std::move(out));
}

// --- settings --------------------------------------------------------------------------

void tab_widget::set_tab_grid(std::int32_t columns) {
  tab_layout_mode_ = 1;
  tab_columns_ = columns;
  update_layout();
}

void tab_widget::set_new_tab_button_visible(bool flag) {
  show_new_tab_button_ = flag;
  update_layout();
}

void tab_widget::set_page_combo_visible(bool flag) {
  show_page_combo_ = flag;
  update_layout();
}

void tab_widget::set_fit_to_tabs(bool flag) {
  fit_to_tabs_ = flag;
  update_layout();
}

void tab_widget::set_tab_width(std::int32_t width) {
  if (!ULRA_ASSERT(width > 0 && width <= state_format::max_pixels)) return;
  tab_strip_width_ = width;
  if (tab_list_) {
    for (std::int32_t i = 0; i < tab_list_->get_row_count(); ++i)
      if (list_item* row = tab_list_->list_item_at(i)) row->set_size(width, row->get_height());
  }
  update_layout();
}

// --- layout ----------------------------------------------------------------------------

void tab_widget::layout() {
  update_title_width();
  rebuild_tab_bar();
  content_size_ = {0, 0};
  const bool current_docked = page_docked(current_page_);
  if (current_docked) content_size_.x = std::max(0, current_page_->get_width());
  if (auto_size_) size_.x = std::min(std::max(content_size_.x, min_size_.x), max_size_.x);
  title_bar_size_.x = size_.x;
  arrange_tab_bar();
  std::int32_t y = get_title_bar_size().y + 2;
  if (header_) y += header_->get_height();
  content_size_.y = y + 10;
  for (item* child : items_) {
    if (child == header_) continue;
    child->set_placement(0);
    child->set_position(drop_down_pages_ ? child->get_position().x : 0, y);
  }
  if (current_docked && current_page_->is_visible())
    content_size_.y = std::max(content_size_.y, current_page_->get_position().y + current_page_->get_height());
  if (auto_size_) size_.y = std::min(std::max(content_size_.y, min_size_.y), max_size_.y);
  horizontal_scroll_shown_ = false;
  vertical_scroll_shown_ = false;
}

// --- replay and pictures ---------------------------------------------------------------

void tab_widget::apply_event(const event& e) {
  if (e.id == id_) container::apply_event(e);
  if (!get_page(e.i_value)) return;
  if (e.kind() == event_kind::selection_changed) {
    select_page(e.i_value);
  } else if (e.kind() == event_kind::text_validated) {
    widget* page = get_page(e.i_value);
    if (page_held(page)) page->set_label(e.s_value);
    update_layout();
  }
}

status_t tab_widget::save_screenshot(const std::string& prefix) {
  const std::string base = prefix + "_" + underscored(label_);
  const std::int32_t was = current_tab_id_;
  status_t result{0, ""};
  for (std::int32_t i = 0; i < get_page_count(); ++i) {
    widget* page = pages_[static_cast<std::size_t>(i)];
    if (!page_held(page)) continue;
    select_page(i);
    status_t s = save_image(base + "_" + underscored(page->get_label()));
    if (result.ok() && !s.ok()) result = s;
  }
  select_page(was);
  update_layout();
  return result;
}

// --- state -----------------------------------------------------------------------------

std::ostream& tab_widget::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<tab_widget>\n<container_widget> ";
  // The bar is rebuilt from the pages: the container's element holds the
  // docked pages only. It is set aside for the writing and put back where
  // it was.
  auto& children = const_cast<std::vector<item*>&>(items_);
  const auto at = std::find(children.begin(), children.end(), static_cast<item*>(header_));
  std::ptrdiff_t bar_index = -1;
  if (at != children.end()) {
    bar_index = at - children.begin();
    children.erase(at);
  }
  container::write_xml(os);
  if (bar_index >= 0) children.insert(children.begin() + bar_index, header_);
  os << " </container_widget> ";
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const widget* page = pages_[i];
    if (page_docked(page) || !page_held(page)) continue;
    os << "<floating_page> ";
    state_format::write_int(os, "index", static_cast<std::int32_t>(i));
    page->write_xml(os);
    os << " </floating_page>\n";
  }
  os << "<current_tab_id> " << current_tab_id_ << " </current_tab_id> </tab_widget>\n";
  return os;
}

void tab_widget::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<tab_widget>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  clear(true);
  // The container's reader deletes every child, the bar too: it is built
  // again by the layout after the reading, and no layout runs before.
  const bool was_locked = layout_lock_;
  layout_lock_ = true;
  // Floating pages saved with their places in the tab order.
  std::vector<std::pair<std::int32_t, widget*>> floating;
  bool nested_reported = false;
  while (r.next(token) && token != "</tab_widget>") {
    if (token == "<container_widget>") {
      // A second container element replaces what the first brought.
      clear(true);
      drop_tab_bar();
      const std::uint64_t before = state_format::reports_made();
      container::read_xml(is);
      // What was read became children: the widgets become the pages, in
      // their order; anything else is no page and goes.
      std::vector<item*> read = items_;
      for (item* child : read) {
        if (child == header_) continue;
        container::remove_item(child, false);
        if (child->get_type() == static_cast<std::int32_t>(item_type::widget)) {
          add_page(static_cast<widget*>(child));
        } else {
          r.check(false, "child->get_type() == item_type::widget", __LINE__);
          delete child;
        }
      }
      layout_lock_ = false;
      update_layout();
      layout_lock_ = true;
      if (is.fail() && state_format::reports_made() != before) {
        nested_reported = true;
        break;
      }
      r.expect("</container_widget>", __LINE__);
    } else if (token == "<floating_page>") {
      std::int32_t index = -1;
      std::string tag;
      if (!r.next(tag) || !r.check(tag == "<index>", "tag == \"<index>\"", __LINE__)) break;
      if (!r.read(index, "<index>", 0, state_format::max_pixels, __LINE__)) index = -1;
      r.expect("</index>", __LINE__);
      if (is.fail()) break;
      auto* page = new widget("", invalid_id, true, false, false);
      const std::uint64_t before = state_format::reports_made();
      page->read_xml(is);
      floating.emplace_back(index, page);
      if (is.fail() && state_format::reports_made() != before) {
        nested_reported = true;
        break;
      }
      r.expect("</floating_page>", __LINE__);
    } else if (token == "<current_tab_id>") {
      // Pages saved floating come back in their places first, so the index
      // names the page it named when saved.
      for (auto& [index, page] : floating) {
        const std::int32_t at = index < 0 ? get_page_count() : std::min(index, get_page_count());
        add_page(page);
        std::rotate(pages_.begin() + at, pages_.end() - 1, pages_.end());
        const auto pos = std::find(pages_.begin(), pages_.end(), current_page_);
        current_tab_id_ = pos == pages_.end() ? -1 : static_cast<std::int32_t>(pos - pages_.begin());
        set_page_floating(at, true);
      }
      floating.clear();
      std::int32_t id = -1;
      if (r.read(id, "<current_tab_id>", __LINE__)) {
        select_page(id);
        r.expect("</current_tab_id>", __LINE__);
      }
    }
  }
  // A stream cut before the current page: the floating pages read so far
  // are still kept, docked.
  for (auto& entry : floating) add_page(entry.second);
  if (!nested_reported) r.finish(token, "</tab_widget>", __LINE__);
  layout_lock_ = was_locked;
  update_layout();
}

}  // namespace ulra::tolvi
