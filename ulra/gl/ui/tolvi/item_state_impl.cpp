// The <item> element: the part of an element's state that belongs to the item
// base. Every element of the toolkit wraps it in its own.
//
// Layout of the text (the UI state and workspace files hold it):
//   <item>
//   <id> 5 </id> <st> 1 </st> <str_id>
//   string id
//   </str_id>
//   <la>
//   label
//   </la>
//   ...
//   <fn> family name </fn> <fs> 12 </fs> <ulat> 0 </ulat> </item>
//
// Reading is a word loop: tags of no field are skipped word by word, so the
// reader stops at the first "</item>" and nested elements must not appear
// inside. Texts keep their empty lines and font names their blanks.

#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// A font size beyond this is a damaged file, not a font anyone draws with;
// rasterising it would take memory without bound.
constexpr std::int32_t max_font_pixels = 1024;

using state_format::write_flag;
using state_format::write_int;
using state_format::write_pair;

void write_text(std::ostream& os, const char* tag, const std::string& text) {
  os << '<' << tag << ">\n" << text << "\n</" << tag << ">\n";
}

void write_colour(std::ostream& os, const char* tag, const rgba& c) {
  os << '<' << tag << "> ";
  state_format::write_real(os, c.r);
  os << ' ';
  state_format::write_real(os, c.g);
  os << ' ';
  state_format::write_real(os, c.b);
  os << ' ';
  state_format::write_real(os, c.a);
  os << " </" << tag << "> ";
}

}  // namespace

std::ostream& item::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<item>\n";
  write_int(os, "id", id_);
  write_int(os, "st", skin_type_);
  write_text(os, "str_id", str_id_);
  write_text(os, "la", label_);
  write_text(os, "dl", displayed_label_);
  write_flag(os, "sl", show_label_);
  write_flag(os, "en", enabled_);
  write_flag(os, "vis", visible_);
  write_pair(os, "po", position_);
  write_pair(os, "do", offset_);
  write_int(os, "pp", placement_);
  write_pair(os, "si", size_);
  write_pair(os, "ls", label_size_);
  write_flag(os, "ad", accepts_drop_);
  write_flag(os, "acb", confirmation_);
  os << '\n';
  write_text(os, "acm", confirmation_message_);
  write_text(os, "tm", tooltip_);
  write_flag(os, "ase", wheel_edit_);
  write_flag(os, "fmep", forward_mouse_to_parent_);
  write_flag(os, "aco", auto_colour_);
  write_colour(os, "fc", first_colour_);
  write_colour(os, "sc", second_colour_);
  write_flag(os, "af", accepts_focus_);
  write_flag(os, "cpe", copy_paste_);
  os << "<fn> " << font_.name << " </fn> ";
  os << "<fs> " << font_.size << " </fs> ";
  write_flag(os, "ulat", label_as_tooltip_);
  os << "</item>\n";
  return os;
}

void item::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<item>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  // The id and the string id may change: the parent's indexes hold the item
  // under the ones it has after reading, never under stale ones.
  if (parent_) parent_->index_remove(this);
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  auto flag = [&](bool& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read_flag(target, tag, line)) r.expect(close, line);
  };
  auto integer = [&](std::int32_t& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read(target, tag, line)) r.expect(close, line);
  };
  // A pair outside its limits is reported and skipped to its closing tag.
  auto pair = [&](ivec2& target, const char* tag, const char* close, std::int32_t low, std::int32_t high,
                  std::uint32_t line) {
    if (r.read(target, tag, low, high, line)) r.expect(close, line);
  };
  using state_format::max_content_pixels;
  using state_format::max_pixels;
  auto colour = [&](rgba& target, const char* tag, const char* close, std::uint32_t line) {
    rgba c;
    if (r.read(c.r, tag, line) && r.read(c.g, tag, line) && r.read(c.b, tag, line) && r.read(c.a, tag, line)) {
      // Every drawn colour is multiplied by these: a NaN or an infinity
      // would blank or flood the item.
      if (r.check(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a),
                  "colour components finite", line))
        target = c;
      r.expect(close, line);
    }
  };

  while (r.next(token) && token != "</item>") {
    if (token == "<id>") integer(id_, "<id>", "</id>", __LINE__);
    else if (token == "<st>") integer(skin_type_, "<st>", "</st>", __LINE__);
    else if (token == "<str_id>") r.read_text(str_id_, "</str_id>", __LINE__);
    else if (token == "<la>") r.read_text(label_, "</la>", __LINE__);
    else if (token == "<dl>") r.read_text(displayed_label_, "</dl>", __LINE__);
    else if (token == "<sl>") flag(show_label_, "<sl>", "</sl>", __LINE__);
    else if (token == "<en>") flag(enabled_, "<en>", "</en>", __LINE__);
    else if (token == "<vis>") {
      bool v = visible_;
      if (r.read_flag(v, "<vis>", __LINE__)) {
        // The item's own visibility change (time stamp, the parent's
        // layout), not a container's showing, which would raise and expand
        // it while a file is being read.
        item::set_visible(v);
        r.expect("</vis>", __LINE__);
      }
    } else if (token == "<po>") pair(position_, "<po>", "</po>", -max_pixels, max_pixels, __LINE__);
    else if (token == "<do>") pair(offset_, "<do>", "</do>", -max_content_pixels, max_content_pixels, __LINE__);
    else if (token == "<ap>") {
      bool laid_out = false;
      if (r.read_flag(laid_out, "<ap>", __LINE__)) {
        placement_ = laid_out ? 1 : 0;
        r.expect("</ap>", __LINE__);
      }
    } else if (token == "<pp>") integer(placement_, "<pp>", "</pp>", __LINE__);
    else if (token == "<si>") pair(size_, "<si>", "</si>", 0, max_pixels, __LINE__);
    else if (token == "<ls>") pair(label_size_, "<ls>", "</ls>", 0, max_pixels, __LINE__);
    else if (token == "<ad>") flag(accepts_drop_, "<ad>", "</ad>", __LINE__);
    else if (token == "<acb>") flag(confirmation_, "<acb>", "</acb>", __LINE__);
    else if (token == "<acm>") r.read_text(confirmation_message_, "</acm>", __LINE__);
    else if (token == "<tm>") r.read_text(tooltip_, "</tm>", __LINE__);
    else if (token == "<ase>") flag(wheel_edit_, "<ase>", "</ase>", __LINE__);
    else if (token == "<fmep>") flag(forward_mouse_to_parent_, "<fmep>", "</fmep>", __LINE__);
    else if (token == "<aco>") flag(auto_colour_, "<aco>", "</aco>", __LINE__);
    else if (token == "<fc>") colour(first_colour_, "<fc>", "</fc>", __LINE__);
    else if (token == "<sc>") colour(second_colour_, "<sc>", "</sc>", __LINE__);
    else if (token == "<af>") flag(accepts_focus_, "<af>", "</af>", __LINE__);
    else if (token == "<cpe>") flag(copy_paste_, "<cpe>", "</cpe>", __LINE__);
    else if (token == "<fn>") r.read_words(font_.name, "</fn>", state_format::max_font_name_bytes, __LINE__);
    else if (token == "<fs>") {
      std::int32_t pixels = 0;
      if (r.read(pixels, "<fs>", __LINE__)) {
        if (ULRA_ASSERT(pixels >= 0 && pixels <= max_font_pixels)) font_.size = static_cast<std::uint32_t>(pixels);
        r.expect("</fs>", __LINE__);
      }
    } else if (token == "<ulat>") flag(label_as_tooltip_, "<ulat>", "</ulat>", __LINE__);
  }
  r.finish(token, "</item>", __LINE__);
  if (parent_) parent_->index_add(this);
}

}  // namespace ulra::tolvi
