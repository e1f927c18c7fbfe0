#pragma once
// The toolkit's text item: a caption, a multi-line or word-wrapped block, an
// in-place text editor, a numeric field that evaluates typed arithmetic, a
// timecode field, a pattern-filtered field and the search box.
//
// Text model: `label_` is the one source; `label_text_lines_` are its display
// lines, rebuilt by `set_text_lines` (the single place where the text
// changes) and never while drawing. `set_label` is the guarded entry for
// owners: it leaves the text alone while the operator is typing into it.
//
// Editing: `set_editing(true)` (or a press on an editable label) starts an
// edit with the whole text selected; Enter, Escape, losing the focus, the
// search box's clear icon, `set_editing(false)` or destruction end it, and
// every end raises kind 7 with the text and the text before the edit. Other
// controls open a label as their value editor: they build it with
// `invalid_id`, put it in a pop-up they own, give it the focus and call
// `set_editing(true)`.
//
// Thread contract: UI thread only, like every item.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/timing/time.h"

namespace ulra::tolvi {

class button;

// How a label splits, filters and commits its text. Stored in state files.
enum class text_mode : std::int32_t {
  plain = 0,         // one line; line breaks shown as blanks
  search = 1,        // one line; every change reported; placeholder while empty
  multi_line = 2,    // one display line per text line
  decimal = 3,       // a decimal number
  decimal_pair = 4,  // one or two decimal numbers separated by one blank
  expression = 5,    // typed arithmetic, evaluated when editing ends
  timecode = 6,      // a timecode, normalised when editing ends
  pattern = 7,       // the whole text matches the validation pattern
  wrapped = 8,       // text lines word-wrapped to the label's width
};

// One display line.
struct label_text_line {
  text_cache render_cache;      // the last drawn glyph run of the line
  std::string label_string_;    // never holds a line break
  std::int32_t label_width_ = 0;
};

// The toolkit's arithmetic: numbers, + - * / % ^, comparisons, logic,
// brackets of the three kinds and the built-in functions; no variables and no
// named constants. False when the text does not evaluate or its value is not
// finite; `result` is then unchanged.
bool evaluate_expression(const std::string& text, double& result);

// Reads a typed timecode: an optional "+" or "-" (added to or subtracted from
// `base`, otherwise the text replaces it), then up to four fields separated by
// ":" or ".", right-aligned as hours, minutes, seconds and frames at the
// default frame rate ("5:00" is five seconds). False for anything else.
bool parse_timecode(const std::string& text, const timing::time& base, timing::time& result);

class label : public item {
 public:
  static constexpr std::int32_t default_skin = 46;
  static constexpr std::int32_t search_skin = 185;
  static constexpr std::int32_t clear_icon_skin = 183;
  static constexpr std::int32_t search_icon_skin = 184;
  // Longest text a label holds; longer texts (typed, pasted or read) are cut.
  static constexpr std::size_t max_text_bytes = std::size_t{1} << 20;

  label(const std::string& text, std::int32_t id);
  // Every field; the copy gets its own vertex array when it first draws.
  label(const label& other);
  label& operator=(const label&) = delete;
  // Ends a running edit with its text event first.
  ~label() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::label); }

  // Ignored while an edit runs or when the text is unchanged; otherwise the
  // full path (`set_text_lines`) and the tooltip when the label is its
  // tooltip.
  void set_label(const std::string& text) override;
  // Stores the text, rebuilds the display lines and the text extent, then
  // fits the size.
  void set_text_lines(const std::string& text);

  void set_editable(bool flag);
  bool is_editable() const { return editable_; }
  // Starting selects the whole text (the first number in `decimal_pair`);
  // ending commits (see the file comment). Same state: nothing.
  void set_editing(bool on);
  bool is_editing() const { return editing_; }

  // The new mode takes effect on the current text at once.
  void set_text_mode(text_mode mode);
  void set_text_mode(text_mode mode, const std::string& placeholder);
  text_mode get_text_mode() const { return text_mode_; }
  const std::string& get_placeholder() const { return placeholder_; }
  // Switches to `pattern` with an ECMAScript pattern the whole text must
  // match. A pattern that does not compile is reported and refused: the
  // label keeps its mode and pattern, and the answer is false.
  bool set_validation_pattern(const std::string& pattern);
  const std::string& get_validation_pattern() const { return validation_pattern_; }
  void set_margins(std::int32_t x, std::int32_t y);
  // The look: 15, 16 and 18 (flat frames), 46 (text only), 95 and the search
  // box show the text; any other type is a skin picture, and the label takes
  // its size.
  void set_skin_type(std::int32_t type);

  const std::vector<label_text_line>& get_lines() const { return label_text_lines_; }
  std::int32_t get_selection_anchor() const { return selection_anchor_; }
  std::int32_t get_caret() const { return caret_; }
  // Positions are clamped to the text.
  void set_selection(std::int32_t anchor, std::int32_t caret);
  std::int32_t get_search_region() const { return search_box_region_; }

  // Replaces the selection by `s` under the text mode's filter; false when
  // refused or empty (nothing changes then).
  bool insert_text(const std::string& s);

  // (line, column) of a character position and back; line 0 and the
  // position itself outside the multi-line modes.
  std::pair<std::int32_t, std::int32_t> marker_to_line_position(std::int32_t position) const;
  std::int32_t line_position_to_marker(std::int32_t line, std::int32_t column) const;
  // The column of display line `line` under the pointer's x (label pixels).
  std::int32_t column_at(std::int32_t line, std::int32_t x) const;
  // The search-box part under a point: 1 clear icon, 2 magnifier, 3 text.
  std::int32_t search_hit(ivec2 p);
  static std::int32_t count_char(const std::string& text, char c);

  // While editing, grown so that the edited text is never cut.
  ivec2 get_size() const override;
  // With auto size: (text width + 8, text height) within the limits; no
  // eliding. Then the parent lays out again.
  void update_layout() override;
  void update_label_layout() override {}
  void on_focus_lost(item* next) override;
  void on_mouse_enter() override;
  void on_mouse_leave() override;
  // Kind 7 addressed to the label sets its text (cue replay, remote).
  void apply_event(const event& e) override;
  bool on_key(std::int32_t key, std::int32_t state) override;
  bool on_char(std::int32_t character) override;
  bool on_mouse(mouse_event& e) override;

  // The <label> element around the <item> element, then the editable flag,
  // the display lines and the text mode.
  std::ostream& write_xml(std::ostream& os) const override;
  // Reads a <label> element when one comes next; otherwise leaves the
  // stream and the label as they were. The lines are kept as read.
  void read_xml(std::istream& is) override;

  void init_draw(ivec2 origin, float opacity) override;
  void refresh(ivec2 origin, float opacity) override;
  void on_draw(ivec2 origin, float opacity) override;

  // Placement of the text (label pixels): the vertical offset of the first
  // line's top and the horizontal offset of a line of width `w`.
  std::int32_t text_top() const;
  std::int32_t line_left(std::int32_t w) const;

 private:
  struct line_span {
    std::int32_t start = 0;
    std::int32_t length = 0;
  };
  std::vector<label_text_line> layout_paragraph(const std::string& s) const;
  // Display-line spans over `label_` as the multi-line modes lay them out.
  std::vector<line_span> spans() const;
  bool multi_line() const;
  bool accepts(const std::string& text) const;
  void commit();
  void send_text_event() { raise_label_changed(); }
  void delete_range(std::int32_t from, std::int32_t to);
  bool key_pressed(std::int32_t key, const key_modifiers_state& mods);
  std::int32_t line_height() const;
  void draw_search_look(ivec2 origin, float opacity);
  void draw_text_lines(ivec2 origin, float opacity);
  void draw_editing_marks(ivec2 origin, float opacity);
  void fill_quad(std::int32_t first, const rgba& colour, colour_mode mode, float opacity, double brightness);

  bool editable_ = false;
  bool editing_ = false;
  bool key_consumed_ = false;
  std::vector<label_text_line> label_text_lines_;
  std::int32_t selection_anchor_ = 0;
  std::int32_t caret_ = 0;
  std::int32_t blink_counter_ = 0;
  bool mouse_selecting_ = false;
  std::int32_t margin_x_ = 4;
  std::int32_t margin_y_ = 2;
  text_mode text_mode_ = text_mode::plain;
  std::string validation_pattern_;
  std::optional<std::regex> validation_regex_;
  std::string placeholder_ = "Search";
  std::unique_ptr<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>> geometry_;
  std::array<gl::gl_vertex_c4f_v2f, 8> quad_{};  // the frame (0-3) and its inset face (4-7)
  std::int32_t search_box_region_ = 0;
  // The button look drawn at the right end of skin types 16 and 18; made on
  // the first draw that needs it and kept.
  std::unique_ptr<button> end_button_;
  std::int32_t end_button_skin_ = 0;
  // Set while the destructor commits, so the commit does not lay out again.
  bool destroying_ = false;
};

}  // namespace ulra::tolvi
