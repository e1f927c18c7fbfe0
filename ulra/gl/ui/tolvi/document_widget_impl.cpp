#include <GL/glew.h>
#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

#include "ulra/assert.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/log_stream.h"
#include "ulra/picture.h"
#include "ulra/string_utils.h"
#include "ulra/system/path_utils.h"
#include "ulra/system/png_file.h"
#include "ulra/system/process.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t label_type = static_cast<std::int32_t>(item_type::label);
constexpr std::int32_t list_type = static_cast<std::int32_t>(item_type::list);
constexpr std::int32_t link_skin = 15;
constexpr std::int32_t toc_row_height = 16;
// A picture larger than this many pixels is refused before decoding.
constexpr std::uint64_t max_picture_pixels = 16ull * 1024 * 1024;

// Items of the document carry a string id although their id is the invalid
// one (headings are found by path, links by target); the base classes only
// let a valid id take one, so these set it before the item is added.
template <typename base>
class document_item : public base {
 public:
  template <typename... args>
  explicit document_item(const std::string& string_id, args&&... a) : base(std::forward<args>(a)...) {
    this->str_id_ = string_id;
  }
};

// A decoded picture, uploaded into its texture by the icon's first draw (a
// GL context is current only then).
struct pending_picture {
  picture<std::uint8_t, 4> pixels;
  std::unique_ptr<gl::texture_rectangle> texture;
};

int on_enter_block(MD_BLOCKTYPE type, void* detail, void* user) {
  return static_cast<document_widget*>(user)->enter_block(type, detail);
}
int on_leave_block(MD_BLOCKTYPE type, void* detail, void* user) {
  return static_cast<document_widget*>(user)->leave_block(type, detail);
}
int on_enter_span(MD_SPANTYPE type, void* detail, void* user) {
  return static_cast<document_widget*>(user)->enter_span(type, detail);
}
int on_leave_span(MD_SPANTYPE type, void* detail, void* user) {
  return static_cast<document_widget*>(user)->leave_span(type, detail);
}
int on_text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user) {
  return static_cast<document_widget*>(user)->text(type, text, size);
}

std::string attribute_text(const MD_ATTRIBUTE& a) { return a.text ? std::string(a.text, a.size) : std::string(); }

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = path.find('|', start);
    parts.push_back(path.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

std::string last_component(const std::string& path) {
  const std::size_t bar = path.rfind('|');
  return bar == std::string::npos ? path : path.substr(bar + 1);
}

std::int32_t component_count(const std::string& path) {
  return static_cast<std::int32_t>(std::count(path.begin(), path.end(), '|')) + 1;
}

// The "#name" form of a heading text: lower case, blanks as dashes, only
// letters, digits, dashes and underscores kept.
std::string heading_slug(const std::string& text) {
  std::string slug;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_') slug.push_back(static_cast<char>(std::tolower(c)));
    else if (c == ' ') slug.push_back('-');
  }
  return slug;
}

bool has_markdown_extension(const std::string& path) {
  return path.size() >= 3 && string_utils::to_lower(path.substr(path.size() - 3)) == ".md";
}

bool is_web_address(const std::string& target) {
  const std::string lower = string_utils::to_lower(target.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

}  // namespace

document_widget::document_widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar,
                                 bool fixed, ivec2 position)
    : widget(label, id, visible, has_title_bar, fixed, position),
      url_opener_([](const std::string& url) { system::open_url(url); }) {
  layout_direction_ = 1;
  update_layout();
  horizontal_scroll_policy_ = 1;
  update_layout();
  vertical_scroll_policy_ = 1;
  update_layout();
  build_styles();
  current_style_ = styles_[0];
  make_panels();
}

document_widget::~document_widget() = default;

void document_widget::build_styles() {
  font_descriptor body = font_manager::instance()->default_font();
  body.scale = 1.0f;
  body.flag = false;
  auto style = [&](std::int32_t kind, const std::string& name, std::uint32_t size, std::int32_t h, std::int32_t v,
                   std::int32_t indent, std::int32_t margin, bool bulleted) {
    text_style s;
    s.font = {name, size, 1.0f, false};
    s.horizontal_alignment = h;
    s.vertical_alignment = v;
    s.indent_level = indent;
    s.margin = margin;
    if (bulleted) {
      s.prefix = std::string(1, bullet);
      s.suffix = " ";
    }
    styles_[kind] = s;
  };
  style(0, body.name, body.size, 1, 0, 0, 2, false);
  style(1, body.name, body.size, 1, 0, 0, 4, true);
  style(2, bold_font_name, 24, 0, 0, 0, 10, false);
  style(3, bold_font_name, 20, 1, 2, 0, 10, false);
  style(4, bold_font_name, 14, 1, 2, 1, 10, true);
  style(5, bold_font_name, 12, 1, 2, 2, 10, true);
  style(6, bold_font_name, 11, 1, 2, 3, 10, true);
  style(7, bold_font_name, 10, 1, 2, 4, 10, true);
  style(8, body.name, 14, 1, 0, 0, 2, false);
}

void document_widget::make_panels() {
  auto toc = std::make_unique<widget>("", invalid_id, true, false, true);
  toc->set_margin(0);
  toc->set_min_width(toc_width);
  toc->set_max_width(toc_width);
  auto content = std::make_unique<widget>("", invalid_id, true, false, true);
  content->set_item_spacing(0);
  content->set_margin(4);
  content->set_forward_mouse_to_parent(true, false);
  toc_panel_ = toc.get();
  content_panel_ = content.get();
  add_item(toc.release());
  add_item(content.release());
}

// --- loading -------------------------------------------------------------------------

bool document_widget::load_markdown(const std::string& path, const std::string& folder) {
  if (!has_markdown_extension(path)) return false;
  std::error_code ec;
  // Only a regular file: a pipe or device named like a document would
  // block or never end.
  if (!std::filesystem::is_regular_file(path, ec)) {
    log_error << "document_widget : cannot read \"" << path << "\"";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > max_document_bytes) {
    log_error << "document_widget : \"" << path << "\" is larger than " << max_document_bytes << " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    log_error << "document_widget : cannot read \"" << path << "\"";
    return false;
  }
  if (!load_markdown_text(text, folder)) return false;
  document_paths_.push_back(path);
  return true;
}

bool document_widget::load_markdown_text(std::string_view text, const std::string& folder) {
  if (!ULRA_ASSERT_MSG(text.size() <= max_document_bytes, "document_widget : the document is too large")) return false;
  document_folder_ = folder;
  if (!toc_panel_ || !content_panel_) return false;
  if (content_panel_->get_item_count() > 0) add_separator();

  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = 0;
  parser.enter_block = on_enter_block;
  parser.leave_block = on_leave_block;
  parser.enter_span = on_enter_span;
  parser.leave_span = on_leave_span;
  parser.text = on_text;

  // One layout at the end instead of one per item added.
  const bool content_locked = content_panel_->is_layout_locked();
  const bool toc_locked = toc_panel_->is_layout_locked();
  content_panel_->lock_layout();
  toc_panel_->lock_layout();
  image_depth_ = 0;
  // The parser scans some constructs with C string functions that stop only
  // at a NUL: it always gets a copy that ends in one, never a view into a
  // caller's buffer.
  const std::string terminated(text);
  const int result = md_parse(terminated.c_str(), static_cast<MD_SIZE>(terminated.size()), &parser, this);
  image_depth_ = 0;
  for (item* it : toc_panel_->get_items())
    if (it->get_type() == list_type && it->is_layout_locked()) it->unlock_layout(true);
  if (!toc_locked) toc_panel_->unlock_layout(true);
  if (!content_locked) content_panel_->unlock_layout(true);
  return result == 0;
}

void document_widget::clear_document() {
  if (toc_panel_) toc_panel_->clear();
  if (content_panel_) content_panel_->clear();
  list_state_ = list_state{};
  element_kind_ = previous_kind_ = 0;
  heading_path_.clear();
  current_section_.clear();
  indent_level_ = 0;
  link_url_.clear();
  refresh_style();
  document_paths_.clear();
}

void document_widget::add_separator() {
  const std::int32_t w = content_child_width();
  content_panel_->add_item(new widget("", invalid_id, true, false, true));
  item* gap = content_panel_->get_item(content_panel_->get_item_count() - 1);
  gap->set_size(w, 32);
  auto* rule = new line(w, 8, 1.0f, false, invalid_id);
  rule->set_colours({0.2, 0.2, 0.2, 1.0}, {0.2, 0.2, 0.2, 1.0});
  rule->set_auto_colour(false);
  content_panel_->add_item(rule);
}

// --- parser callbacks ------------------------------------------------------------------

int document_widget::enter_block(int type, void* detail) {
  switch (type) {
    case MD_BLOCK_UL:
      list_state_.ordered = false;
      list_state_.item_prefix = styles_[1].prefix;
      break;
    case MD_BLOCK_OL: {
      const auto* d = static_cast<const MD_BLOCK_OL_DETAIL*>(detail);
      list_state_.ordered = true;
      list_state_.delimiter += d->mark_delimiter;
      list_state_.delimiter += ' ';
      list_state_.counter = static_cast<std::int32_t>(std::min<unsigned>(d->start, 999999999u));
      break;
    }
    case MD_BLOCK_LI:
      previous_kind_ = element_kind_;
      element_kind_ = 1;
      list_state_.item_start = true;
      if (list_state_.ordered) list_state_.item_prefix = std::to_string(list_state_.counter++);
      else list_state_.item_prefix = styles_[1].prefix;
      ++list_state_.item_depth;
      break;
    case MD_BLOCK_H: {
      const auto level = static_cast<std::int32_t>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
      previous_kind_ = element_kind_;
      if (level >= 1 && level <= 6) element_kind_ = level + 1;
      indent_level_ = styles_[element_kind_].indent_level;
      break;
    }
    default: break;
  }
  refresh_style();
  return 0;
}

int document_widget::leave_block(int type, void*) {
  switch (type) {
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: list_state_ = list_state{}; break;
    case MD_BLOCK_LI:
      element_kind_ = previous_kind_;
      // An inner list's end resets the whole list state, so the outer item
      // ends from depth 0: the depth never goes below it.
      list_state_.item_depth = std::max(0, list_state_.item_depth - 1);
      break;
    case MD_BLOCK_H: element_kind_ = previous_kind_; break;
    default: break;
  }
  refresh_style();
  return 0;
}

int document_widget::enter_span(int type, void* detail) {
  switch (type) {
    case MD_SPAN_STRONG: current_style_.font.name = bold_font_name; break;
    case MD_SPAN_A:
      link_url_ = attribute_text(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href);
      element_kind_ = 8;
      refresh_style();
      break;
    case MD_SPAN_IMG:
      add_picture(attribute_text(static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src));
      ++image_depth_;
      break;
    default: break;
  }
  return 0;
}

int document_widget::leave_span(int type, void*) {
  switch (type) {
    case MD_SPAN_STRONG: current_style_.font.name = styles_[element_kind_].font.name; break;
    case MD_SPAN_A:
      link_url_.clear();
      element_kind_ = previous_kind_;
      refresh_style();
      break;
    case MD_SPAN_IMG: image_depth_ = std::max(0, image_depth_ - 1); break;
    default: break;
  }
  return 0;
}

int document_widget::text(int type, const char* data, std::uint32_t size) {
  // A picture's alternative text stands in for the picture; it is not shown
  // beside it.
  if (image_depth_ > 0) return 0;
  std::string run(data, size);
  if (type == MD_TEXT_NORMAL) {
    run.erase(run.find_last_not_of(" \n\r\t\f\v") + 1);
    emit_text(run);
  } else if (type == MD_TEXT_BR) {
    emit_text(run);
  }
  return 0;
}

// --- items -------------------------------------------------------------------------------

std::int32_t document_widget::content_child_width() const {
  if (!content_panel_) return 1;
  return std::max(1, content_panel_->get_width() - 2 * 4 - 12);
}

void document_widget::emit_text(const std::string& run) {
  if (!toc_panel_ || !content_panel_ || run.empty()) return;
  std::int32_t margin_x = indent_level_ * 10;
  std::int32_t margin_y = current_style_.margin;
  std::string prefix = current_style_.prefix + current_style_.suffix;
  if (element_kind_ == 1) {
    margin_x += list_state_.item_depth * 10;
    const std::string item_prefix = list_state_.item_prefix + list_state_.delimiter;
    if (list_state_.item_start) {
      list_state_.item_start = false;
      prefix = item_prefix;
    } else {
      margin_x += font_manager::instance()->text_width(item_prefix, current_style_.font);
      prefix.clear();
      margin_y = styles_[0].margin;
    }
  } else if (element_kind_ == 2) {
    heading_path_ = run;
    add_heading_list(run);
  } else if (element_kind_ >= 3 && element_kind_ <= 7) {
    heading_path_ = heading_path(heading_path_, element_kind_ - 1, run);
    add_toc_entry(run, heading_path_);
  }

  if (!link_url_.empty()) {
    std::string target = link_url_;
    if (target[0] != '#' && !is_web_address(target)) {
      target = resolve_in_folder(document_folder_, link_url_);
      if (target.empty()) report_target("link outside the documentation folder", link_url_);
    }
    if (!target.empty()) {
      auto* b = new document_item<button>(target, prefix + run, invalid_id);
      b->set_skin_type(link_skin);
      b->set_font(current_style_.font);
      b->set_label_alignment(current_style_.horizontal_alignment, current_style_.vertical_alignment);
      std::weak_ptr<int> alive = alive_;
      b->set_callback([this, alive, target](event&) {
        if (!alive.expired()) follow_link(target);
      });
      content_panel_->add_item(b);
      return;
    }
  }
  const bool heading = element_kind_ >= 2 && element_kind_ <= 7;
  auto* l = new document_item<label>(heading ? heading_path_ : std::string(), "", invalid_id);
  l->set_margins(margin_x, margin_y);
  const std::int32_t w = content_child_width();
  l->set_max_width(w);
  l->set_min_width(w);
  l->set_text_mode(text_mode::wrapped);
  l->set_font(current_style_.font);
  l->set_label_alignment(current_style_.horizontal_alignment, current_style_.vertical_alignment);
  l->set_label(prefix + run);
  content_panel_->add_item(l);
}

void document_widget::add_heading_list(const std::string& text_run) {
  auto* l = new list(text_run, invalid_id, true, true, true);
  l->set_str_id(heading_path_, false, true);
  // As wide as the panel; as high as its rows.
  l->set_min_width(toc_width);
  l->set_max_width(toc_width);
  l->set_margin(0);
  l->set_title_bar_visible(true);
  l->set_minimizable(true);
  l->set_alignment(1, 0);
  l->set_indent(5);
  l->set_items_size(toc_width - 6 * 5 - toc_row_height, toc_row_height);
  std::weak_ptr<int> alive = alive_;
  l->set_callback([this, alive](event& e) {
    if (!alive.expired()) on_topic_list_event(e);
  });
  // Unlocked once the document is parsed.
  l->lock_layout();
  toc_panel_->add_item(l);
}

void document_widget::add_toc_entry(const std::string& text_run, const std::string& path) {
  list* l = find_topic_list(path_first_level(path));
  if (!l) return;
  auto* entry = new document_item<list_item>(path, text_run, -1);
  const std::string parent = path_parent(path);
  // After the parent's last descendant, so that sibling headings keep the
  // document's order; the parent is usually among the last rows.
  for (std::int32_t i = l->get_row_count() - 1; i >= 0 && !parent.empty(); --i) {
    const item* row = l->item_at(i);
    if (!row || row->get_str_id() != parent) continue;
    const std::int32_t depth = l->record_at(i)->depth;
    std::int32_t end = i + 1;
    while (end < l->get_row_count() && l->record_at(end)->depth > depth) ++end;
    l->insert_row(entry, end, depth + 1, -1);
    return;
  }
  l->insert_row(entry, l->get_row_count(), 0, -1);
}

void document_widget::add_picture(const std::string& source) {
  if (!content_panel_) return;
  const std::string path = resolve_in_folder(document_folder_, source);
  auto pending = std::make_shared<pending_picture>();
  if (path.empty()) {
    report_target("picture outside the documentation folder", source);
  } else if (!system::file_exists_no_check(path) ||
             !system::load_png(path, pending->pixels, max_picture_pixels).ok()) {
    report_target("missing or unreadable picture", source);
    pending->pixels = {};
  }
  if (pending->pixels.width() == 0 || pending->pixels.height() == 0) {
    // The placeholder keeps the picture's place and names it.
    auto* l = new label("", invalid_id);
    l->set_margins(indent_level_ * 10 + 4, 4);
    l->set_text_mode(text_mode::wrapped);
    l->set_max_width(content_child_width());
    l->set_min_width(content_child_width());
    l->set_label("[" + source + "]");
    content_panel_->add_item(l);
    return;
  }
  auto* ic = new icon("", invalid_id);
  ic->set_keep_aspect(true);
  const std::int32_t w = static_cast<std::int32_t>(pending->pixels.width());
  const std::int32_t h = static_cast<std::int32_t>(pending->pixels.height());
  ic->set_size(w, h);
  ic->set_texture_provider([pending, w, h]() -> const gl::texture* {
    if (!pending->texture) {
      pending->texture = std::make_unique<gl::texture_rectangle>();
      pending->texture->put_data(w, h, pending->pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
      pending->pixels = {};
    }
    return pending->texture.get();
  });
  content_panel_->add_item(ic);
}

void document_widget::report_target(const std::string& what, const std::string& target) {
  if (reported_targets_.insert(what + '\n' + target).second)
    log_warning << "document_widget : " << what << " \"" << target << "\"";
}

std::string document_widget::resolve_in_folder(const std::string& folder, const std::string& target) {
  std::string t = target.substr(0, target.find_first_of("#?"));
  std::replace(t.begin(), t.end(), '\\', '/');
  if (t.empty() || t[0] == '/') return {};
  if (t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':') return {};
  // Any other scheme ("file:", "data:") is not a file of the folder.
  const std::size_t colon = t.find(':');
  if (colon != std::string::npos && t.find('/') > colon) return {};
  std::string joined;
  std::size_t start = 0;
  while (start <= t.size()) {
    const std::size_t slash = std::min(t.find('/', start), t.size());
    const std::string part = t.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  if (joined.empty()) return {};
  return string_utils::join_path(folder, joined);
}

void document_widget::follow_link(const std::string& target) {
  if (target.empty() || target[0] != '#') {
    if (url_opener_) url_opener_(target);
    return;
  }
  const std::string wanted = target.substr(1);
  if (!content_panel_) return;
  for (item* it : content_panel_->get_items()) {
    if (it->get_type() != label_type || it->get_str_id().empty()) continue;
    const std::string name = last_component(it->get_str_id());
    if (name != wanted && heading_slug(name) != heading_slug(wanted)) continue;
    current_section_ = it->get_str_id();
    if (list* l = find_topic_list(path_first_level(current_section_))) {
      for (std::int32_t i = 0; i < l->get_row_count(); ++i)
        if (const item* row = l->item_at(i); row && row->get_str_id() == current_section_) l->set_selected(i);
    }
    scroll_to_section();
    return;
  }
}

// --- heading paths -----------------------------------------------------------------------

std::string document_widget::heading_path(const std::string& current, std::int32_t level, const std::string& text) {
  const std::vector<std::string> parts = current.empty() ? std::vector<std::string>{} : split_path(current);
  std::string path;
  for (std::int32_t i = 0; i + 1 < level; ++i) {
    path += i < static_cast<std::int32_t>(parts.size()) ? parts[static_cast<std::size_t>(i)] : "-";
    path += '|';
  }
  return path + text;
}

std::string document_widget::path_first_level(const std::string& path) { return path.substr(0, path.find('|')); }

std::string document_widget::path_parent(const std::string& path) {
  std::vector<std::string> parts = split_path(path);
  if (parts.size() < 2 || parts.size() > 6) return {};
  parts.pop_back();
  while (parts.size() > 1 && parts.back() == "-") parts.pop_back();
  std::string parent = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) parent += '|' + parts[i];
  return parent;
}

list* document_widget::find_topic_list(const std::string& first_level) const {
  if (!toc_panel_) return nullptr;
  for (item* it : toc_panel_->get_items())
    if (it->get_type() == list_type && it->get_str_id() == first_level) return static_cast<list*>(it);
  return nullptr;
}

// --- geometry and scrolling ----------------------------------------------------------------

void document_widget::set_size(std::int32_t w, std::int32_t h) {
  if (ivec2{w, h} == size_) return;
  widget::set_size(w, h);
  fit_panels();
}

void document_widget::fit_panels() {
  if (!toc_panel_ || !content_panel_) return;
  const std::int32_t h = std::max(0, size_.y - 2 * margin_);
  const bool content_locked = content_panel_->is_layout_locked();
  content_panel_->lock_layout();
  toc_panel_->set_size(toc_width, h);
  const std::int32_t w =
      std::max(0, size_.x - 2 * margin_ - item_spacing_ - (toc_panel_->is_visible() ? toc_width : 0));
  content_panel_->set_size(w, h);
  const std::int32_t child_width = content_child_width();
  for (item* it : content_panel_->get_items()) {
    if (!it->is_visible()) continue;
    if (it->get_type() == label_type) {
      it->set_min_width(0);
      it->set_max_width(child_width);
      it->set_min_width(child_width);
      const std::string text = it->get_label();
      it->set_label("");
      it->set_label(text);
    }
    it->set_width(child_width);
  }
  if (!content_locked) content_panel_->unlock_layout(true);
  update_layout();
  scroll_to_section();
}

void document_widget::scroll_to_section() {
  if (!content_panel_ || current_section_.empty()) return;
  const item* heading = content_panel_->find_item(invalid_id, current_section_, label_type);
  if (!heading) return;
  const std::int32_t range = content_panel_->get_content_size().y - content_panel_->get_height();
  if (range > 0) content_panel_->set_vertical_scroll(static_cast<double>(heading->get_position().y) / range);
}

bool document_widget::on_mouse(mouse_event& e) {
  if (!e.is(pointer_code::wheel_forward) && !e.is(pointer_code::wheel_backward)) return false;
  list* l = find_topic_list(path_first_level(current_section_));
  if (!l || !content_panel_) return true;
  for (std::int32_t i = 0; i < l->get_row_count(); ++i) {
    const item* row = l->item_at(i);
    if (!row) continue;
    const item* heading = content_panel_->find_item(invalid_id, row->get_str_id(), label_type);
    if (!heading) continue;
    const std::int32_t y = heading->get_position().y + heading->get_offset().y;
    if (y >= -heading->get_height() && y < content_panel_->get_height()) {
      l->set_selected(i);
      current_section_ = row->get_str_id();
      break;
    }
  }
  return true;
}

void document_widget::filter(const std::string& text) {
  if (!content_panel_) return;
  const bool locked = content_panel_->is_layout_locked();
  content_panel_->lock_layout();
  std::int32_t shown_level = 0;  // the level of the section being shown; 0 outside it
  for (item* it : content_panel_->get_items()) {
    if (text.empty()) {
      it->set_visible(true);
      continue;
    }
    if (it->get_type() == label_type && !it->get_str_id().empty()) {
      const std::int32_t level = component_count(it->get_str_id());
      if (shown_level > 0 && level <= shown_level) shown_level = 0;
      if (shown_level == 0 && last_component(it->get_str_id()) == text) shown_level = level;
    }
    it->set_visible(shown_level > 0);
  }
  if (!locked) content_panel_->unlock_layout(true);
}

// --- topic lists ---------------------------------------------------------------------------

void document_widget::select_topic_by_name(const std::string& name) {
  if (!toc_panel_) return;
  for (item* it : toc_panel_->get_items()) {
    if (it->get_type() != list_type) continue;
    auto* l = static_cast<list*>(it);
    if (l->get_selection_mode() != 0) l->set_selected(-1);
    for (std::int32_t i = 0; i < l->get_row_count(); ++i) {
      const item* row = l->item_at(i);
      if (!row || row->get_label() != name) continue;
      l->set_selected(i);
      current_section_ = row->get_str_id();
    }
  }
}

void document_widget::on_topic_list_event(const event& e) {
  if (e.kind() != event_kind::selection_changed || !toc_panel_ || !content_panel_) return;
  if (!content_panel_->find_item(invalid_id, e.caller_string_id, label_type)) return;
  const std::string previous = path_first_level(current_section_);
  if (previous != path_first_level(e.caller_string_id)) {
    list* l = find_topic_list(previous);
    if (l && l->get_selection_mode() != 0) l->set_selected(-1);
  }
  current_section_ = e.caller_string_id;
  scroll_to_section();
}

// --- state -----------------------------------------------------------------------------------

std::ostream& document_widget::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<document_widget>\n<document_item> ";
  item::write_xml(os);
  os << " </document_item> ";
  state_format::write_flag(os, "toc_visible", toc_panel_ && toc_panel_->is_visible());
  os << "<document_folder>\n" << document_folder_ << "\n</document_folder>\n";
  os << "<current_section>\n" << current_section_ << "\n</current_section>\n";
  for (const std::string& path : document_paths_) os << "<document_path>\n" << path << "\n</document_path>\n";
  os << "</document_widget>\n";
  return os;
}

void document_widget::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<document_widget>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  bool toc_visible = !toc_panel_ || toc_panel_->is_visible();
  std::string folder = document_folder_;
  std::string section = current_section_;
  std::vector<std::string> paths;
  bool paths_read = false;
  while (r.next(token) && token != "</document_widget>") {
    if (token == "<document_item>") {
      item::read_xml(is);
      // The saved size holds: the widget never sizes itself to its content.
      auto_size_ = false;
      if (is.good()) r.expect("</document_item>", __LINE__);
    } else if (token == "<toc_visible>") {
      if (r.read_flag(toc_visible, "<toc_visible>", __LINE__)) r.expect("</toc_visible>", __LINE__);
    } else if (token == "<document_folder>") {
      r.read_text(folder, "</document_folder>", __LINE__);
    } else if (token == "<current_section>") {
      r.read_text(section, "</current_section>", __LINE__);
    } else if (token == "<document_path>") {
      std::string path;
      if (!r.read_text(path, "</document_path>", __LINE__)) continue;
      if (!r.check(paths.size() < max_saved_documents, "<document_path> count within limits", __LINE__)) break;
      paths.push_back(path);
      paths_read = true;
    }
  }
  r.finish(token, "</document_widget>", __LINE__);

  if (toc_panel_) toc_panel_->set_visible(toc_visible);
  if (paths_read) {
    clear_document();
    for (const std::string& path : paths)
      if (!load_markdown(path, folder) && !has_markdown_extension(path))
        log_warning << "document_widget : \"" << path << "\" is not a Markdown document";
  }
  document_folder_ = folder;
  current_section_ = section;
  fit_panels();
}

// --- contents panel ---

void document_widget::set_contents_panel_visible(bool visible, bool relayout) {
  if (toc_panel_ && toc_panel_->is_visible() != visible) toc_panel_->set_visible(visible);
  if (relayout) fit_panels();
}

}  // namespace ulra::tolvi
