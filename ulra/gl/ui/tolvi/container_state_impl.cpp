// The <container> element: a container's own settings, its <item> part and
// every child as a nested element, so that a whole panel is written to the UI
// state and workspace files and rebuilt from them.
//
//   <container>
//   <ci> <item> ... </item>
//   </ci> <cs> 200 100 </cs> ... <ve> 0 </ve> <ii> <button> ... </button>
//    </ii>
//   </container>
//
// Children are created by their element's opening tag (`make_child`) and
// read themselves. Kinds the toolkit does not build itself are asked of the
// root's loader (`tolvi_interface::create_loaded_item`); an element nobody
// can read is skipped whole. Until the scroll bars are sliders of their own, a container
// writes no <hsb>/<vsb> element and skips the ones it reads (a bar's value
// is not kept across a save).
//
// Nesting is bounded: a stream of containers inside containers deeper than
// `max_nesting` is reported and ends the reading instead of the stack.

#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"
#include "ulra/xml_utils.h"
// --- toggles and list items ---
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/toggle.h"
// --- sliders ---
#include "ulra/gl/ui/tolvi/slider.h"
// --- buttons, lines and icons ---
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/line.h"
// --- contextual menus ---
#include "ulra/gl/ui/tolvi/contextual_menu.h"
// --- menu bar, menu button and menu toggles ---
#include "ulra/gl/ui/tolvi/menu_toggle.h"
// --- two-dimensional and timecode sliders ---
#include "ulra/gl/ui/tolvi/slider_2d.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
// --- pan-zoom slider ---
#include "ulra/gl/ui/tolvi/pan_zoom_slider.h"
// --- document widget ---
#include "ulra/gl/ui/tolvi/document_widget.h"
// --- status and time bars ---
#include "ulra/gl/ui/tolvi/time_bar_widget.h"
// --- tab widgets ---
#include "ulra/gl/ui/tolvi/tab_widget.h"

namespace ulra::tolvi {

namespace {

// Deeper than any panel anyone builds, far below what the stack bears.
constexpr int max_nesting = 64;
thread_local int nesting = 0;

struct nesting_guard {
  nesting_guard() { ++nesting; }
  ~nesting_guard() { --nesting; }
  nesting_guard(const nesting_guard&) = delete;
  nesting_guard& operator=(const nesting_guard&) = delete;
};

using state_format::write_flag;
using state_format::write_int;
using state_format::write_pair;

// "<name>" for an opening tag's word; empty for anything else.
std::string element_name(const std::string& tag) {
  if (tag.size() < 3 || tag.front() != '<' || tag.back() != '>' || tag[1] == '/') return {};
  return tag.substr(1, tag.size() - 2);
}

// Skips the element whose opening tag is the next word, with everything
// nested in it, through its closing tag. Same-named elements inside count one
// level deeper. False when the stream ends first.
bool skip_element(std::istream& is, const std::string& open) {
  std::string token;
  if (!(is >> token) || token != open) return false;
  const std::string close = "</" + open.substr(1);
  for (int depth = 1; is >> token;) {
    if (token == open) ++depth;
    else if (token == close && --depth == 0) return true;
  }
  return false;
}

// The kinds the reader creates itself, by the child element's opening tag,
// with an empty label and the invalid id. A plain container cannot be
// created: a saved one comes back as a widget. The controls join this table
// as they are built; until then the loader answers for their tags.
item* make_child(const std::string& tag) {
  if (tag == "<widget>" || tag == "<container>") return new widget("", invalid_id, true, false, false);
  if (tag == "<widget_gl>") return new widget_gl("", invalid_id, true, false, false);
  // --- toggles and list items ---
  if (tag == "<toggle>") return new toggle("", invalid_id, false);
  if (tag == "<list_item>") return new list_item("", 0);
  // --- labels ---
  if (tag == "<label>") return new label("", invalid_id);
  // --- sliders ---
  if (tag == "<slider>") return new slider("", invalid_id, 0.0, 0.0, 1.0);
  // --- lists ---
  if (tag == "<list>") return new list("", invalid_id, true, false, false);
  // --- buttons, lines and icons ---
  if (tag == "<button>") return new button("", invalid_id);
  if (tag == "<line>") return new line("", invalid_id);
  if (tag == "<icon>") return new icon("", invalid_id);
  // --- combo boxes, message boxes, key names ---
  if (tag == "<combo>") return new combo("", invalid_id);
  // --- contextual menus ---
  if (tag == "<contextual_menu>") return new contextual_menu("", invalid_id, nullptr);
  if (tag == "<sub_contextual_menu_toggle>") return new sub_contextual_menu_toggle("", invalid_id, false);
  // --- menu bar, menu button and menu toggles ---
  if (tag == "<menu_button>") return new menu_button("", invalid_id);
  if (tag == "<menu_toggle>") return new menu_toggle("", invalid_id, false);
  // --- two-dimensional and timecode sliders ---
  if (tag == "<slider_2d>") return new slider_2d("", invalid_id, {}, {}, {1, 1});
  if (tag == "<slider_ltc>") return new slider_ltc("", invalid_id, 0.0, 0.0, 0.0);
  // --- pan-zoom slider ---
  if (tag == "<pan_zoom_slider>") return new pan_zoom_slider(invalid_id, 0.0, 1.0, 0.0, 1.0);
  // --- document widget ---
  if (tag == "<document_widget>") return new document_widget("", invalid_id, true, false, true);
  // --- status and time bars ---
  if (tag == "<time_bar_widget>") return new time_bar_widget(invalid_id);
  // --- tab widgets ---
  if (tag == "<tab_widget>") return new tab_widget("", invalid_id, true, false, false);
  return nullptr;
}

}  // namespace

std::ostream& container::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<container>\n<ci> ";
  item::write_xml(os);
  os << "</ci> ";
  write_pair(os, "cs", content_size_);
  write_pair(os, "mns", min_size_);
  write_pair(os, "mxs", max_size_);
  write_pair(os, "bs", title_bar_size_);
  os << "<av> ";
  xml_utils::write_number(os, opacity_);
  os << " </av> ";
  write_int(os, "eo", margin_);
  write_int(os, "io", item_spacing_);
  write_flag(os, "vi", visible_);
  write_flag(os, "bv", has_title_bar_);
  write_flag(os, "fi", fixed_);
  write_flag(os, "clo", closable_);
  write_flag(os, "mz", collapsed_);
  write_flag(os, "mza", minimizable_);
  write_flag(os, "ia", help_button_);
  write_flag(os, "edi", title_editable_);
  write_flag(os, "ms", ms_flag_);
  write_flag(os, "ar", auto_size_);
  write_flag(os, "re", resizable_);
  write_pair(os, "is", button_size_);
  write_int(os, "uhsb", horizontal_scroll_policy_);
  write_int(os, "uvsb", vertical_scroll_policy_);
  if (maximized_) {
    write_flag(os, "is_mx", maximized_);
    if (old_pos_) write_pair(os, "old_pos", *old_pos_);
    if (old_size_) write_pair(os, "old_size", *old_size_);
    if (old_container_size_) write_pair(os, "old_container_size", *old_container_size_);
  }
  write_flag(os, "fdb", draw_background_);
  write_int(os, "ve", layout_direction_);
  for (const item* child : items_) {
    os << "<ii> ";
    child->write_xml(os);
    os << " </ii>\n";
  }
  os << "</container>\n";
  return os;
}

void container::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<container>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  nesting_guard level;
  if (!r.check(nesting <= max_nesting, "nesting <= max_nesting", __LINE__)) {
    is.setstate(std::ios::failbit);
    return;
  }
  clear(true);
  // Children are added with the layout held and laid out once at the end:
  // a layout per added child (each one over every child so far, climbing
  // through every ancestor) made a panel of thousands of rows take minutes
  // to read. For the files the writer makes, whose settings all come before
  // the children, the end result is the layout the last addition gave.
  const bool was_locked = layout_lock_;
  layout_lock_ = true;
  bool added = false;

  auto flag = [&](bool& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read_flag(target, tag, line)) r.expect(close, line);
  };
  // Values outside their limits are reported and skipped to their closing
  // tag.
  auto pixels = [&](std::int32_t& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read(target, tag, -state_format::max_pixels, state_format::max_pixels, line)) r.expect(close, line);
  };
  // Stored once the closing tag has been read, as the layout settings are.
  auto integer_after_close = [&](std::int32_t& target, const char* tag, const char* close, std::uint32_t line) {
    std::int32_t v = 0;
    if (!r.read(v, tag, line)) return;
    r.expect(close, line);
    target = v;
  };
  auto pair = [&](ivec2& target, const char* tag, const char* close, std::int32_t low, std::int32_t high,
                  std::uint32_t line) {
    if (r.read(target, tag, low, high, line)) r.expect(close, line);
  };
  auto optional_pair = [&](std::optional<ivec2>& target, const char* tag, const char* close, std::int32_t low,
                           std::int32_t high, std::uint32_t line) {
    ivec2 v;
    if (!r.read(v, tag, low, high, line)) return;
    target = v;
    r.expect(close, line);
  };
  using state_format::max_content_pixels;
  using state_format::max_pixels;
  constexpr std::int32_t unbounded = std::numeric_limits<std::int32_t>::max();
  // The bar is kept from here on; its slider element has nothing this
  // container reads yet.
  auto scroll_bar = [&](bool& created, const char* close, std::uint32_t line) {
    created = true;
    for (std::string t; r.next(t);)
      if (t == close) return;
    r.finish(token, close, line);
  };

  bool nested_failed = false;
  while (r.next(token) && token != "</container>") {
    if (token == "<ci>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</ci>", __LINE__);
    } else if (token == "<cs>") pair(content_size_, "<cs>", "</cs>", -max_content_pixels, max_content_pixels, __LINE__);
    else if (token == "<mns>") pair(min_size_, "<mns>", "</mns>", 0, max_pixels, __LINE__);
    else if (token == "<mxs>") pair(max_size_, "<mxs>", "</mxs>", 0, unbounded, __LINE__);
    else if (token == "<bs>") pair(title_bar_size_, "<bs>", "</bs>", 0, max_pixels, __LINE__);
    else if (token == "<av>") {
      float v = opacity_;
      if (r.read(v, "<av>", __LINE__)) {
        // Drawing multiplies every colour by it: a NaN would blank the panel.
        if (ULRA_ASSERT(std::isfinite(v))) opacity_ = v;
        r.expect("</av>", __LINE__);
      }
    } else if (token == "<eo>") pixels(margin_, "<eo>", "</eo>", __LINE__);
    else if (token == "<io>") pixels(item_spacing_, "<io>", "</io>", __LINE__);
    else if (token == "<vi>") flag(visible_, "<vi>", "</vi>", __LINE__);
    else if (token == "<bv>") flag(has_title_bar_, "<bv>", "</bv>", __LINE__);
    else if (token == "<fi>") flag(fixed_, "<fi>", "</fi>", __LINE__);
    else if (token == "<clo>") flag(closable_, "<clo>", "</clo>", __LINE__);
    else if (token == "<mz>") flag(collapsed_, "<mz>", "</mz>", __LINE__);
    else if (token == "<mza>") flag(minimizable_, "<mza>", "</mza>", __LINE__);
    else if (token == "<ia>") flag(help_button_, "<ia>", "</ia>", __LINE__);
    else if (token == "<edi>") flag(title_editable_, "<edi>", "</edi>", __LINE__);
    else if (token == "<ms>") flag(ms_flag_, "<ms>", "</ms>", __LINE__);
    else if (token == "<ar>") flag(auto_size_, "<ar>", "</ar>", __LINE__);
    else if (token == "<re>") flag(resizable_, "<re>", "</re>", __LINE__);
    else if (token == "<is>") pair(button_size_, "<is>", "</is>", 0, max_pixels, __LINE__);
    else if (token == "<uhsb>") integer_after_close(horizontal_scroll_policy_, "<uhsb>", "</uhsb>", __LINE__);
    else if (token == "<uvsb>") integer_after_close(vertical_scroll_policy_, "<uvsb>", "</uvsb>", __LINE__);
    else if (token == "<hsb>") scroll_bar(horizontal_scroll_created_, "</hsb>", __LINE__);
    else if (token == "<vsb>") scroll_bar(vertical_scroll_created_, "</vsb>", __LINE__);
    else if (token == "<is_mx>") flag(maximized_, "<is_mx>", "</is_mx>", __LINE__);
    else if (token == "<old_pos>") optional_pair(old_pos_, "<old_pos>", "</old_pos>", -max_pixels, max_pixels, __LINE__);
    else if (token == "<old_size>") optional_pair(old_size_, "<old_size>", "</old_size>", 0, max_pixels, __LINE__);
    else if (token == "<old_container_size>")
      optional_pair(old_container_size_, "<old_container_size>", "</old_container_size>", -max_content_pixels,
                    max_content_pixels, __LINE__);
    else if (token == "<fdb>") flag(draw_background_, "<fdb>", "</fdb>", __LINE__);
    else if (token == "<ve>") integer_after_close(layout_direction_, "<ve>", "</ve>", __LINE__);
    else if (token == "<ii>") {
      // The child's own reader must see its opening tag.
      const xml_utils::stream_position at = xml_utils::remember_position(is);
      std::string tag;
      if (!(is >> tag)) break;
      if (tag == "</ii>") continue;  // an empty slot
      if (tag.starts_with("</")) {
        // The slot was cut short: the closing tag belongs to an enclosing
        // element, which the loop reads next.
        xml_utils::restore_position(is, at);
        r.expect("</ii>", __LINE__);  // reports and takes the closing tag
        if (tag != "</container>") continue;
        token = tag;
        break;
        continue;
      }
      item* child = nullptr;
      const std::uint64_t before = state_format::reports_made();
      if (!element_name(tag).empty()) {
        xml_utils::restore_position(is, at);
        child = make_child(tag);
        tolvi_interface* root = tolvi_interface::instance();
        if (!child && root->create_loaded_item) child = root->create_loaded_item(tag);
        if (child) {
          // A saved plain container is read as one, whatever its new kind
          // reads itself as.
          if (tag == "<container>") static_cast<container*>(child)->container::read_xml(is);
          else child->read_xml(is);
          add_item(child);  // what was read is kept, even from a cut stream
          added = true;
        } else if (!skip_element(is, tag)) {
          r.finish(tag, "</" + tag.substr(1), __LINE__);
          nested_failed = true;
          break;
        }
      }
      // A nested reader that failed the stream has said why.
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</ii>", __LINE__);
    }
  }
  if (!nested_failed) r.finish(token, "</container>", __LINE__);
  layout_lock_ = was_locked;
  if (added) update_layout();
}

void container::read_wrapped_container(std::istream& is, const std::string& end_tag) {
  // Reports go through the element readers' count, so an enclosing reader
  // knows this one said why the stream failed (one report per fault).
  std::string token;
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != end_tag) {
    if (token != "<container_widget>") continue;
    const std::uint64_t before = state_format::reports_made();
    container::read_xml(is);
    if (is.fail() && state_format::reports_made() != before) return;
    if (!r.next(token)) token.clear();
    if (!r.check(token == "</container_widget>", "token == \"</container_widget>\"", __LINE__) && token == end_tag)
      break;  // the inner end was missing, the element's own is here
  }
  r.finish(token, end_tag, __LINE__);
}

}  // namespace ulra::tolvi
