#include "ulra/gl/ui/tolvi/ui_state_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/safe_save.h"
#include "ulra/system/settings_file.h"
#include "ulra/xml_reader.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// "<tag> ", the shortest text that reads back to the same float, " </tag> ".
void write_real(std::ostream& os, const char* open, float value, const char* close) {
  os << open << ' ';
  xml_utils::write_value(os, value);
  os << ' ' << close << ' ';
}

// Whether one of the text's lines (a carriage return before the line feed
// dropped) is exactly `line`.
bool holds_line(const std::string& text, const std::string& line) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view piece(text.data() + start, end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (piece == line) return true;
    start = end + 1;
  }
  return false;
}

bool next_token(std::istream& is, std::string& token) { return xml_utils::read_token(is, token); }

// Reads the closing tag after a value. A stream that ends here (even inside
// the tag) is left to the element's own end check, so a truncation is
// reported once.
void expect_close(std::istream& is, std::string& token, const char* close) {
  if (next_token(is, token) && !is.eof())
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__);
}

// One real. False when the stream failed (a malformed number ends the
// reading); a non-finite value is reported and `taken` stays false.
bool read_real(std::istream& is, float& out, bool& taken) {
  float value = 0.0f;
  xml_utils::extract_value(is, value);
  taken = false;
  if (is.fail()) return false;
  if (!ULRA_ASSERT(std::isfinite(value))) return true;
  out = value;
  taken = true;
  return true;
}

// The values both elements share. False when the token is none of them; the
// stream may have failed either way.
bool read_shared_value(std::istream& is, std::string& token, ui_state& state) {
  bool taken = false;
  if (token == "<zui_zoom>") {
    float zoom = state.zoom;
    if (!read_real(is, zoom, taken)) return true;
    if (taken && zoom >= 0.5f && zoom <= 4.0f) state.zoom = zoom;
    expect_close(is, token, "</zui_zoom>");
  } else if (token == "<zui_pan>") {
    std::int32_t x = 0, y = 0;
    if (!(is >> x >> y)) return true;
    state.pan = {x, y};
    expect_close(is, token, "</zui_pan>");
  } else if (token == "<system_zoom>") {
    if (!read_real(is, state.ui_scale, taken)) return true;
    expect_close(is, token, "</system_zoom>");
  } else if (token == "<snap_dist>") {
    std::int32_t distance = 0;
    if (!(is >> distance)) return true;
    state.snap_distance = distance;
    expect_close(is, token, "</snap_dist>");
  } else {
    return false;
  }
  return true;
}

// Lines of one element may end in "\r\n" in files of older installations.
bool read_line(std::istream& is, std::string& line) {
  if (!std::getline(is, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// A text block up to its closing line. False when the stream ended before
// that line: the text reader has then reported it.
bool read_text(std::istream& is, const std::string& close, std::string& out) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  out = xml_utils::read_until_close_tag(is, close);
  if (is.good()) return true;
  // At the end: the closing line may still have been the last one.
  xml_utils::restore_position(is, start);
  std::string line;
  bool closed = false;
  while (!closed && read_line(is, line)) closed = line == close;
  is.setstate(std::ios::eofbit);
  return closed;
}

ui_state_read read_v2(std::istream& is, ui_state& state) {
  std::string token;
  std::int32_t slot = 0;
  bool reported = false;  // a fault already reported by the text reader
  while (next_token(is, token) && token != "</tolvi_save_v2>") {
    bool taken = false;
    if (read_shared_value(is, token, state)) {
      continue;
    } else if (token == "<widget_opacity_v2>") {
      if (!read_real(is, state.alpha, taken)) break;
      expect_close(is, token, "</widget_opacity_v2>");
    } else if (token == "<global_brightness_v2>") {
      if (!read_real(is, state.brightness, taken)) break;
      expect_close(is, token, "</global_brightness_v2>");
    } else if (token == "<color_brightness_v2>") {
      if (!read_real(is, state.colour_brightness, taken)) break;
      expect_close(is, token, "</color_brightness_v2>");
    } else if (token == "<file_dialog_bookmarks>") {
      std::vector<file_dialog_bookmark> list;
      bool list_cut = false;
      while (next_token(is, token) && token != "</file_dialog_bookmarks>") {
        if (token != "<bookmark_item>") continue;
        file_dialog_bookmark bookmark;
        while (next_token(is, token) && token != "</bookmark_item>") {
          if (token == "<name>") reported = !read_text(is, "</name>", bookmark.name);
          else if (token == "<path>") reported = !read_text(is, "</path>", bookmark.path);
        }
        if (token != "</bookmark_item>") continue;
        if (list.size() < ui_state::max_bookmarks) {
          list.push_back(std::move(bookmark));
        } else if (!list_cut) {
          // One report for a list past any dialog's use; the rest is dropped.
          list_cut = true;
          ULRA_ASSERT(list.size() < ui_state::max_bookmarks);
        }
      }
      // A list cut short replaces nothing: the bookmarks held stay whole.
      if (token == "</file_dialog_bookmarks>") state.bookmarks = std::move(list);
    } else if (token == "<tolvi_wp>") {
      std::string line;
      bool found = false;
      while (read_line(is, line))
        if (!line.empty()) {
          found = true;
          break;
        }
      // A text cut short by the end of the stream replaces no slot's text.
      if (!found || is.eof()) break;
      // An empty text: the line met is the closing tag, the slot keeps its
      // text and the next element goes to the next slot.
      if (line.size() <= 10 || line.find("</tolvi_wp>") == std::string::npos) {
        if (slot < workspace_slot_count) {
          state.workspaces[static_cast<std::size_t>(slot)] = line;
          if (!next_token(is, token) || is.eof()) break;
        }
        assert_handler(token.find("</tolvi_wp>") != std::string::npos,
                       "token.find( \"</tolvi_wp>\" ) != ::std::string::npos", ULRA_DETAIL_STRINGIZE(__FILE__),
                       __LINE__);
      }
      ++slot;
    }
    if (is.fail()) break;
  }
  const bool complete = token == "</tolvi_save_v2>";
  if (!reported) ULRA_CHECK_CLOSE_TOKEN(token, "</tolvi_save_v2>");
  return complete ? ui_state_read::complete : ui_state_read::incomplete;
}

ui_state_read read_older(std::istream& is, ui_state& state, tolvi_interface& root) {
  std::string token;
  while (next_token(is, token) && token != "</tolvi>") {
    bool taken = false;
    if (read_shared_value(is, token, state)) {
      continue;
    } else if (token == "<text_color>") {
      std::array<double, 3> colour{};
      for (double& c : colour) xml_utils::extract_value(is, c);
      if (is.fail()) break;
      state.text_colour = colour;
      expect_close(is, token, "</text_color>");
    } else if (token == "<widget_opacity>") {
      if (!read_real(is, state.alpha, taken)) break;
      expect_close(is, token, "</widget_opacity>");
    } else if (token == "<widget_pos>") {
      std::int32_t id = invalid_id, x = 0, y = 0;
      if (!(is >> id >> x >> y)) break;
      if (item* it = root.get_item(id)) {
        it->set_position(x, y);
        it->set_placement(0);
      }
      expect_close(is, token, "</widget_pos>");
    } else if (token == "<widget_visibility>") {
      std::int32_t id = invalid_id, flag = 0;
      if (!(is >> id >> flag)) break;
      item* it = root.get_item(id);
      if (it && it->get_base_type() == 2) {
        auto* c = static_cast<container*>(it);
        flag != 0 ? c->show() : c->hide();
      }
      expect_close(is, token, "</widget_visibility>");
    }
    if (is.fail()) break;
  }
  const bool complete = token == "</tolvi>";
  ULRA_CHECK_CLOSE_TOKEN(token, "</tolvi>");
  return complete ? ui_state_read::complete : ui_state_read::incomplete;
}

}  // namespace

void write_ui_state(std::ostream& os, const ui_state& state) {
  os << "<tolvi_save_v2>\n";
  write_real(os, "<zui_zoom>", state.zoom, "</zui_zoom>");
  os << "<zui_pan> " << state.pan.x << ' ' << state.pan.y << " </zui_pan> ";
  write_real(os, "<system_zoom>", state.ui_scale, "</system_zoom>");
  os << "<snap_dist> " << state.snap_distance << " </snap_dist> ";
  write_real(os, "<widget_opacity_v2>", state.alpha, "</widget_opacity_v2>");
  write_real(os, "<global_brightness_v2>", std::max(1.0f, state.brightness), "</global_brightness_v2>");
  write_real(os, "<color_brightness_v2>", state.colour_brightness, "</color_brightness_v2>");
  os << "\n<file_dialog_bookmarks>\n";
  if (state.bookmarks)
    for (const file_dialog_bookmark& b : *state.bookmarks) {
      // A line that reads as the closing tag would end the text early and
      // spill the rest into the file's structure (names and paths may hold
      // line breaks on Linux).
      if (!ULRA_ASSERT(!holds_line(b.name, "</name>") && !holds_line(b.path, "</path>"))) continue;
      // Texts keep carriage returns at their lines' ends (the reader drops one).
      os << "<bookmark_item>\n<name>\n";
      xml_utils::write_text_block(os, b.name);
      os << "\n</name>\n<path>\n";
      xml_utils::write_text_block(os, b.path);
      os << "\n</path>\n</bookmark_item>\n";
    }
  os << "</file_dialog_bookmarks>\n ";
  // The reader drops one carriage return from the end of a line (older
  // files end theirs with "\r\n"): a text that ends in one keeps it.
  for (const std::string& text : state.workspaces) {
    os << "\n<tolvi_wp>\n";
    xml_utils::write_text_block(os, text);
    os << "\n</tolvi_wp>\n";
  }
  os << "</tolvi_save_v2>\n";
}

ui_state_read read_ui_state(std::istream& is, ui_state& state, tolvi_interface& root) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  next_token(is, token);
  if (token == "<tolvi_save_v2>") return read_v2(is, state);
  // The older element is left behind its closing tag too, so a caller
  // reading elements in turn goes on with the next one.
  if (token == "<tolvi>") return read_older(is, state, root);
  xml_utils::restore_position(is, start);
  return ui_state_read::absent;
}

namespace {
// The root's values the UI state element carries, as they are now.
ui_state current_ui_state(float zoom, ivec2 pan, float ui_scale, std::int32_t snap_distance, float alpha,
                          float brightness, float colour_brightness, const decltype(ui_state::workspaces)& workspaces) {
  ui_state state;
  state.zoom = zoom;
  state.pan = pan;
  state.ui_scale = ui_scale;
  state.snap_distance = snap_distance;
  state.alpha = alpha;
  state.brightness = brightness;
  state.colour_brightness = colour_brightness;
  state.workspaces = workspaces;
  return state;
}
}  // namespace

void tolvi_interface::save_ui_state(std::ostream& os) const {
  ui_state state = current_ui_state(zoom_, pan_, ui_scale_, snap_distance_, alpha_, brightness_, colour_brightness_,
                                    workspaces_);
  state.bookmarks = file_dialog_bookmarks();
  write_ui_state(os, state);
}

ui_state_read tolvi_interface::load_ui_state(std::istream& is) {
  ui_state state = current_ui_state(zoom_, pan_, ui_scale_, snap_distance_, alpha_, brightness_, colour_brightness_,
                                    workspaces_);
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string first;
  xml_utils::read_token(is, first);
  xml_utils::restore_position(is, start);
  const ui_state_read result = read_ui_state(is, state, *this);
  if (result == ui_state_read::absent) return result;
  set_zoom(state.zoom);
  set_pan(state.pan);
  set_ui_scale(state.ui_scale);
  set_snap_distance(state.snap_distance);
  alpha_ = state.alpha;
  brightness_ = state.brightness;
  colour_brightness_ = state.colour_brightness;
  if (state.text_colour) {
    const auto& c = *state.text_colour;
    set_ui_text_colour(c[0], c[1], c[2], get_ui_text_colour().a);
  }
  workspaces_ = state.workspaces;
  if (state.bookmarks) file_dialog_bookmarks() = std::move(*state.bookmarks);
  if (first == "<tolvi_save_v2>") load_workspace(0);
  return result;
}

std::string ui_state_file_path(const std::string& project_path) {
  const std::size_t slash = project_path.find_last_of('/');
  const std::size_t dot = project_path.find_last_of('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? project_path.substr(0, dot) : project_path) + ".uuc";
}

status_t ui_state_file::save(const element_writer& tolvi, const element_writer& graph_ui) {
  const auto existing = damaged_ ? system::existing_file::keep_as_bad : system::existing_file::replace;
  status_t saved = system::save_file_safely(
      path_,
      [&](std::ostream& os) {
        os << "<tolvi>\n";
        if (tolvi) tolvi(os);
        os << "\n</tolvi>\n<graph_system_ui>\n";
        if (graph_ui) graph_ui(os);
        os << "\n</graph_system_ui>\n";
      },
      existing);
  if (saved.ok()) damaged_ = false;
  return saved;
}

status_t ui_state_file::load(const state_reader& tolvi, const content_reader& graph_ui) {
  const system::settings_file file = system::read_settings_file(path_, max_bytes);
  if (file.state == system::settings_file_state::missing) {
    damaged_ = false;
    return {0, ""};
  }
  if (!file.readable()) {
    damaged_ = true;
    const int code = file.error != 0 ? file.error
                     : file.state == system::settings_file_state::too_big ? EFBIG
                                                                           : EINVAL;
    return {code, "The UI state file \"" + path_ + "\" " + file.problem()};
  }
  std::istringstream is(file.text);
  ui_state_read result = ui_state_read::absent;
  {
    xml_utils::xml_reader reader(is);
    if (tolvi) reader.add_handler("tolvi", [&] { result = tolvi(is); });
    if (graph_ui) reader.add_handler("graph_system_ui", [&] { graph_ui(is); });
    reader.process();
  }
  damaged_ = result != ui_state_read::complete;
  if (!damaged_) return {0, ""};
  return {EILSEQ, "The UI state file \"" + path_ + "\" " +
                      (result == ui_state_read::absent
                           ? std::string("holds no UI state")
                           : std::string("is damaged; what could be read of it was applied"))};
}

status_t ui_state_file::save(tolvi_interface& root, const element_writer& graph_ui) {
  if (root.is_ui_shown()) root.save_workspace(0);
  return save([&root](std::ostream& os) { root.save_ui_state(os); }, graph_ui);
}

status_t ui_state_file::load(tolvi_interface& root, const content_reader& graph_ui) {
  return load([&root](std::istream& is) { return root.load_ui_state(is); }, graph_ui);
}

}  // namespace ulra::tolvi
