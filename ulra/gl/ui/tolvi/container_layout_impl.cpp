// Where a container puts its children, how large it makes itself, when it
// shows scroll bars and how scrolling moves the children, and how the title
// is fitted into the title bar.
//
// Sizes are 32-bit, but sums of children's sizes and products of cell counts
// are formed in 64 bits and kept within plus or minus `max_content_pixels`
// when stored: an auto-sized container's maximum width is INT32_MAX by
// default, so the grid's column count would otherwise overflow (and its
// lowering loop run for billions of steps), and content, positions and
// offsets stay small enough for every sum the toolkit forms of them.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ulra/assert.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/font_manager.h"
#include "ulra/gl/ui/tolvi/state_format.h"

namespace ulra::tolvi {

namespace {

using wide = std::int64_t;

std::int32_t saturate(wide v) {
  return static_cast<std::int32_t>(
      std::clamp<wide>(v, -state_format::max_content_pixels, state_format::max_content_pixels));
}

// Placement codes of a child inside its container.
constexpr std::int32_t placement_fixed = 0;
constexpr std::int32_t placement_stacked = 1;

// Layout directions.
constexpr std::int32_t direction_vertical = 0;
constexpr std::int32_t direction_horizontal = 1;
constexpr std::int32_t direction_grid = 2;

// Scroll policies.
constexpr std::int32_t scroll_automatic = 0;
constexpr std::int32_t scroll_always = 2;

// Horizontal alignments of a vertical stack (any other value: left).
constexpr std::int32_t align_centre = 0;
constexpr std::int32_t align_right = 2;

// Space a shown bar takes from the content, beside its thickness.
constexpr std::int32_t scroll_bar_gap = 2;

// Column (0 left, 1 centre, 2 right) and row (0 top, 1 middle, 2 bottom) of
// an anchored placement; codes outside 2..10 anchor top left.
struct anchor {
  int column;
  int row;
};

anchor anchor_of(std::int32_t placement) {
  if (placement < 2 || placement > 10) return {0, 0};
  const int k = placement - 2;
  return {k % 3, k / 3};
}

bool wants_bar(std::int32_t policy, wide view, wide content) {
  return policy == scroll_always || (policy == scroll_automatic && view < content);
}

}  // namespace

void container::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  layout();
  update_scroll_offsets();
  update_label_layout();
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void container::update_title_width() {
  if (!has_title_bar_) return;
  font_manager* fonts = font_manager::instance();
  std::int32_t width = std::max(0, fonts->text_width(label_, font_) + 40);
  if (title_icon_ && title_icon_->is_valid()) width += fonts->line_height(font_) + 5;
  title_bar_size_.x = width;
}

void container::layout() {
  update_title_width();
  const wide m = margin_;
  const wide s = item_spacing_;
  const wide title = get_title_bar_size().y;
  wide overlay_height = 0;
  wide cw = m;
  wide ch = m;

  if (overlay_) {
    if (!overlay_->is_auto_size()) overlay_->set_auto_size(true);
    const ivec2 os = overlay_->get_size();
    overlay_height = wide{os.y} + 4;
    cw = std::max(cw, wide{os.x});
  }
  const wide top = title + overlay_height + m;

  // Fixed and anchored children.
  for (const item* child : items_) {
    if (!child->visible_ || child->placement_ == placement_stacked) continue;
    const ivec2 cs = child->get_size();
    if (child->placement_ == placement_fixed) {
      cw = std::max(cw, wide{cs.x} + child->position_.x);
      ch = std::max(ch, wide{cs.y} + child->position_.y);
    } else {
      cw = std::max(cw, cs.x + m);
      ch = std::max(ch, cs.y + top);
    }
  }

  // Stacked children.
  if (layout_direction_ == direction_vertical) {
    wide y = top;
    wide n = 0;
    for (const item* child : items_) {
      if (!child->visible_ || child->placement_ != placement_stacked) continue;
      const ivec2 cs = child->get_size();
      cw = std::max(cw, cs.x + m);
      y += cs.y;
      ++n;
    }
    if (n >= 2) y += (n - 1) * s;
    cw += m;
    ch = std::max(y, ch) + m;
  } else if (layout_direction_ == direction_horizontal) {
    wide x = m;
    wide n = 0;
    for (const item* child : items_) {
      if (!child->visible_ || child->placement_ != placement_stacked) continue;
      const ivec2 cs = child->get_size();
      x += cs.x;
      ch = std::max(ch, cs.y + top);
      ++n;
    }
    if (n >= 2) x += (n - 1) * s;
    cw = std::max(x, cw) + m;
    ch += m;
  } else if (layout_direction_ == direction_grid) {
    wide cell_w = 1;
    wide cell_h = 1;
    wide n = 0;
    for (const item* child : items_) {
      if (!child->visible_ || child->placement_ != placement_stacked) continue;
      const ivec2 cs = child->get_size();
      cell_w = std::max(cell_w, wide{cs.x});
      cell_h = std::max(cell_h, wide{cs.y});
      ++n;
    }
    if (n >= 1) {
      const wide available = wide{auto_size_ ? max_size_.x : size_.x} - 2 * m -
                             (vertical_scroll_shown_ ? scroll_bar_thickness + scroll_bar_gap : 0);
      // More columns than children never survive the final clamp, so the
      // lowering starts at n and stops at 1: at most n steps.
      wide columns = std::min(available / cell_w, n);
      while (columns > 1 && columns * cell_w + (columns - 1) * s > available) --columns;
      columns = std::max<wide>(columns, 1);
      const wide rows = (n + columns - 1) / columns;
      cw = std::max(columns * cell_w + (columns - 1) * s + m, cw) + m;
      ch = std::max(rows * cell_h + overlay_height + (rows - 1) * s + 2 * m + title, ch) + m;
      wide column = 0;
      wide x = m;
      wide y = overlay_height + title + m;
      for (item* child : items_) {
        if (!child->visible_ || child->placement_ != placement_stacked) continue;
        child->position_ = {saturate(x), saturate(y)};  // the placement stays "stacked"
        if (++column == columns) {
          column = 0;
          x = m;
          y += s + cell_h;
        } else {
          x += s + cell_w;
        }
      }
    }
  }

  if (auto_size_) {
    size_.x = saturate(std::min(std::max(cw, wide{min_size_.x}), wide{max_size_.x}));
    size_.y = saturate(std::min(std::max(ch, wide{min_size_.y}), wide{max_size_.y}));
  }

  // Scroll bars: the vertical bar can widen the content enough to need the
  // horizontal one, so that test runs again after it.
  horizontal_scroll_shown_ = false;
  vertical_scroll_shown_ = false;
  const wide bar = scroll_bar_thickness + scroll_bar_gap;
  auto show_horizontal = [&] {
    horizontal_scroll_created_ = true;
    ch += bar;
    if (auto_size_) size_.y = saturate(std::min(wide{size_.y} + bar, wide{max_size_.y}));
    horizontal_scroll_shown_ = true;
  };
  if (wants_bar(horizontal_scroll_policy_, size_.x, cw)) show_horizontal();
  if (wants_bar(vertical_scroll_policy_, size_.y, ch)) {
    vertical_scroll_created_ = true;
    cw += bar;
    if (auto_size_) size_.x = saturate(std::min(wide{size_.x} + bar, wide{max_size_.x}));
    vertical_scroll_shown_ = true;
  }
  if (!horizontal_scroll_shown_ && wants_bar(horizontal_scroll_policy_, size_.x, cw)) show_horizontal();

  const wide w = size_.x;
  const wide h = size_.y;
  if (horizontal_scroll_shown_) {
    const wide corner = resizable_ || vertical_scroll_shown_ ? button_size_.x : 0;
    if (w - corner - 4 > 0) horizontal_scroll_length_ = saturate(w - corner - 4);
    horizontal_scroll_position_ = {2, saturate(h - scroll_bar_thickness)};
  }
  if (vertical_scroll_shown_) {
    const wide corner = resizable_ || horizontal_scroll_shown_ ? button_size_.y : 0;
    const wide length = h - overlay_height - corner - title - 4;
    if (length > 0) vertical_scroll_length_ = saturate(length);
    vertical_scroll_position_ = {saturate(w - scroll_bar_thickness), saturate(overlay_height + 2 + title)};
  }

  if (!auto_size_) {
    cw = std::max(cw, w);
    ch = std::max(ch, h);
  }
  content_size_ = {saturate(cw), saturate(ch)};
  title_bar_size_.x = size_.x;

  if (overlay_) {
    overlay_->set_size(size_.x, overlay_->get_size().y);
    overlay_->set_position(0, saturate(title));
  }
  place_children();
}

void container::place_children() {
  const wide m = margin_;
  const wide s = item_spacing_;
  const wide w = size_.x;
  const wide h = size_.y;
  const wide full_w = std::max(wide{content_size_.x}, w);
  const wide full_h = std::max(wide{content_size_.y}, h);
  const wide overlay_height = overlay_ ? wide{overlay_->get_size().y} + 4 : 0;
  const wide top = wide{get_title_bar_size().y} + overlay_height + m;
  const wide vb = vertical_scroll_shown_ ? scroll_bar_thickness + scroll_bar_gap : 0;
  const wide hb = horizontal_scroll_shown_ ? scroll_bar_thickness + scroll_bar_gap : 0;

  for (item* child : items_) {
    if (!child->visible_ || child->placement_ == placement_fixed || child->placement_ == placement_stacked) continue;
    const ivec2 cs = child->get_size();
    const anchor a = anchor_of(child->placement_);
    wide x = m;
    if (a.column == 1) x = (full_w - 2 * m - vb) / 2 - cs.x / 2 + m;
    else if (a.column == 2) x = full_w - m - vb - cs.x;
    wide y = top;
    if (a.row == 1) y = (full_h - top - m - hb) / 2 - cs.y / 2 + top;
    else if (a.row == 2) y = full_h - m - hb - cs.y;
    child->position_ = {saturate(x), saturate(y)};  // keeps its placement code
  }

  if (layout_direction_ == direction_vertical) {
    wide y = top;
    for (item* child : items_) {
      if (!child->visible_ || child->placement_ != placement_stacked) continue;
      const ivec2 cs = child->get_size();
      wide x = m;
      if (horizontal_alignment_ == align_centre) x = std::max(m, (w - cs.x) / 2 - vb / 2);
      else if (horizontal_alignment_ == align_right) x = std::max(m, w - cs.x - m - vb);
      child->position_ = {saturate(x), saturate(y)};
      y += cs.y + s;
    }
  } else if (layout_direction_ == direction_horizontal) {
    wide x = m;
    for (item* child : items_) {
      if (!child->visible_ || child->placement_ != placement_stacked) continue;
      child->position_ = {saturate(x), saturate(top)};
      x += child->get_size().x + s;
    }
  }
}

void container::update_scroll_offsets() {
  const ivec2 o{
      horizontal_scroll_shown_
          ? saturate(static_cast<wide>(-(wide{content_size_.x} - size_.x) * horizontal_scroll_value_))
          : 0,
      vertical_scroll_shown_ ? get_vertical_scroll_offset() : 0};
  for (item* child : items_) child->offset_ = o;
  sync_scroll_bars();
}

void container::set_horizontal_scroll(double value) {
  if (!ULRA_ASSERT(!std::isnan(value))) return;
  if (!horizontal_scroll_shown_) return;
  if (value != horizontal_scroll_value_) horizontal_scroll_value_ = std::clamp(value, 0.0, 1.0);
  update_scroll_offsets();
}

void container::set_vertical_scroll(double value) {
  if (!ULRA_ASSERT(!std::isnan(value))) return;
  if (!vertical_scroll_shown_) return;
  if (value != vertical_scroll_value_) vertical_scroll_value_ = std::clamp(value, 0.0, 1.0);
  update_scroll_offsets();
}

void container::scroll_to_row(container* target, std::int32_t row, std::int32_t count) {
  if (!target || count == 1) return;
  target->set_vertical_scroll(static_cast<double>(row) / (static_cast<double>(count) - 1.0));
}

double container::get_horizontal_scroll_value() const {
  return horizontal_scroll_shown_ ? horizontal_scroll_value_ : 0.0;
}

double container::get_vertical_scroll_value() const { return vertical_scroll_shown_ ? vertical_scroll_value_ : 0.0; }

std::int32_t container::get_vertical_scroll_offset() const {
  if (!vertical_scroll_shown_) return 0;
  return saturate(static_cast<wide>(-(wide{content_size_.y} - size_.y) * vertical_scroll_value_));
}

container* container::find_scrolled_ancestor() {
  for (container* c = this; c; c = c->parent_)
    if (c->vertical_scroll_shown_) return c;
  return nullptr;
}

double container::get_horizontal_overflow() const {
  if (!horizontal_scroll_shown_ || content_size_.x <= 0) return 0.0;
  return (static_cast<double>(content_size_.x) - size_.x) / content_size_.x;
}

void container::update_label_layout() {
  if (!has_title_bar_) {
    displayed_label_.clear();
    label_size_ = {0, 0};
    return;
  }
  font_manager* fonts = font_manager::instance();
  displayed_label_ = label_;
  const font_metrics* metrics = fonts->get_font(font_);
  const float scale = font_.scale;
  auto measure = [&](const std::string& text) {
    return metrics ? font_manager::text_width(text, *metrics, scale) : 0;
  };
  std::int32_t width = measure(displayed_label_);
  const std::int32_t line = metrics ? static_cast<std::int32_t>(static_cast<float>(metrics->line_height) * scale) : 0;
  // The maximise and unfold buttons do not count.
  const std::int32_t buttons = (closable_ ? 1 : 0) + (minimizable_ ? 1 : 0) + (help_button_ ? 1 : 0);
  const wide icon = title_icon_ && title_icon_->is_valid() ? wide{line} + 5 : 0;
  const std::int32_t available = saturate(wide{size_.x} - wide{buttons} * button_size_.x - icon - 10);
  const std::string dots = "...";
  const std::int32_t dots_width = measure(dots);
  if (available < width && dots_width <= available) {
    while (!displayed_label_.empty() && width + dots_width > available) {
      displayed_label_.pop_back();
      width = measure(displayed_label_);
    }
    displayed_label_ += dots;
    width += dots_width;
  } else if (!displayed_label_.empty() && available < dots_width) {
    displayed_label_.clear();
    width = 0;
  }
  label_size_ = {width, line};
}

}  // namespace ulra::tolvi
