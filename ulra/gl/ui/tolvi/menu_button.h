#pragma once
// The entries of menus: `menu_entry` holds what every entry shares (the
// text of the keyboard shortcut that raises the same command, shown right of
// the label, and the sizing that makes room for it), `menu_button` is an
// entry that runs a command. Menu toggles and the menu bar's headers are in
// menu_toggle.h; the bar itself in menu_bar.h.
//
// An entry's shortcut text is looked up once, at construction, among the
// root's shortcuts bound to the entry's id: shortcuts registered later are
// not shown (`set_shortcut_text` puts one in by hand). Entries never take the
// keyboard focus; the menu that holds them sets their pointer highlight and
// calls their event operations, passing on the caller the menu was opened
// for.
//
// Ownership: an entry owns its strings and its vertex array; a copy (menus
// copy the entries they are given) gets its own array when it first draws.
// Thread contract: UI thread (drawing on the toolkit's GL thread).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi {

// The background of an entry: its position among the visible children of its
// parent (lines not counted) alternates between grey 0.1176 (even, and for
// an entry without parent or not among them) and grey 0.1764 (odd).
rgba get_menu_entry_colour(const item* entry);

class menu_entry : public item {
 public:
  // The shortcut width and the line height of the entry's font.
  ivec2 get_shortcut_size() const { return shortcut_size_; }
  const std::string& get_shortcut_text() const { return shortcut_text_; }
  // Stores and measures the text, then lays the entry out again.
  void set_shortcut_text(const std::string& text);

  // With auto size: the label's width + 8, or + the shortcut's width + 40
  // when there is a shortcut text (a menu button at least the default item
  // width), within the minimum and maximum widths; then the label is cut to
  // the width (ending in "...", or empty when even "..." does not fit), and
  // the parent lays out again. A call during its own run is ignored.
  void update_layout() override;
  void update_label_layout() override;

 protected:
  // `look_up_shortcut` false leaves the shortcut text empty.
  menu_entry(const std::string& label, std::int32_t id, bool look_up_shortcut, std::int32_t min_auto_width);
  // Every field but the vertex array.
  menu_entry(const menu_entry& other);
  menu_entry& operator=(const menu_entry&) = delete;

  // The label at (x + 4) and the shortcut text right-aligned 4 pixels from
  // the right edge, on one baseline.
  void draw_texts(ivec2 origin, float opacity);

  using face_array = gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>;
  // The entry's face array of `count` vertices, made on first use (GL
  // context current).
  face_array& face(std::uint32_t count);

  std::string shortcut_text_;
  ivec2 shortcut_size_;
  std::unique_ptr<face_array> face_buffer_;
  text_cache shortcut_cache_;

 private:
  std::int32_t min_auto_width_;
};

class menu_button : public menu_entry {
 public:
  menu_button(const std::string& label, std::int32_t id);
  menu_button(const menu_button& other);
  menu_button& operator=(const menu_button&) = delete;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::menu_button); }

  void set_highlighted(bool flag) { highlighted_ = flag; }
  bool is_highlighted() const { return highlighted_; }

  // Kind 0 with the button's type, id and string id; the caller the menu was
  // opened for in `caller_id` / `i_value` and `caller_string_id` / `s_value`.
  virtual void send_command(std::int32_t caller_id, const std::string& caller_string_id);

  void on_draw(ivec2 origin, float opacity) override;

  // <menu_button> wrapping <menu_button_item>. The shortcut text is not
  // stored: it follows the root's shortcuts.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

 private:
  bool highlighted_ = false;
};

}  // namespace ulra::tolvi
