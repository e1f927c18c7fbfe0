#pragma once
// A Markdown document shown as toolkit items: the documentation and
// release-notes viewer. Two panels side by side: on the left the table of
// contents (one list per first-level heading, lower headings as indented
// rows), on the right the content, where every text run is a word-wrapped
// label, a link a button and a picture an icon. md4c parses; its callbacks
// change the parse state kept here (current style kind, list numbering,
// heading path, link target) and emit the items as the document is read.
// Several documents may be loaded one after the other into one widget.
//
// Links and pictures named by a document stay inside the documentation
// folder: a relative target is resolved against it (either separator
// accepted), a target that is absolute or climbs out through ".." is refused
// and shown as plain text (links) or as a placeholder (pictures), reported
// once per target. Web and mail addresses go to the URL opener unchanged;
// "#name" links scroll to the heading so named.
//
// Ownership: the panels are children (container ownership); the widget keeps
// plain pointers to them, renewed when a state element rebuilds the
// children. A picture is decoded while parsing (no GL context needed) and
// uploaded on its icon's first draw.
//
// Thread contract: UI thread only; no locks.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

class list;

class document_widget : public widget {
 public:
  // One text style of the style table: font, alignment (horizontal 0
  // centred, 1 left, 2 right; vertical 0 centred, 1 top, 2 bottom), the
  // indentation in steps of 10 pixels, the vertical margin, and the text put
  // before a run (prefix, then suffix).
  struct text_style {
    font_descriptor font;
    std::int32_t horizontal_alignment = 1;
    std::int32_t vertical_alignment = 0;
    std::int32_t indent_level = 0;
    std::int32_t margin = 2;
    std::string prefix;
    std::string suffix;
  };

  // The list being parsed.
  struct list_state {
    std::int32_t item_depth = 0;    // open list items
    bool ordered = false;           // the innermost open list is numbered
    std::int32_t counter = 0;       // next number of a numbered list
    std::string item_prefix;        // number or bullet of the current item
    std::string delimiter = " ";    // after the prefix
    bool item_start = false;        // the next run is the item's first
  };

  // Style keys.
  enum class style_kind : std::int32_t { body = 0, list_item = 1, heading_1 = 2, heading_6 = 7, link = 8 };

  // The bullet of unordered lists and lower headings (Windows-1252 byte).
  static constexpr char bullet = '\x95';
  // The bold UI font of headings and strong text (the platform's stand-in
  // for the bold Tahoma file).
  static constexpr const char* bold_font_name = "DejaVu Sans Bold";
  static constexpr std::int32_t toc_width = 250;
  // The largest Markdown file read; a larger one is refused and reported.
  static constexpr std::size_t max_document_bytes = std::size_t{64} << 20;
  // The most documents a state element may name.
  static constexpr std::size_t max_saved_documents = 256;

  // Opens a link target that is not a heading of the document (a web address
  // or a file inside the documentation folder); `system::open_url` unless a
  // test replaces it.
  using url_opener = std::function<void(const std::string&)>;

  document_widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
                  ivec2 position = {});
  ~document_widget() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::document_widget); }

  // False unless the path ends in ".md" and the file is read whole (within
  // `max_document_bytes`); `folder` becomes the documentation folder that
  // links and pictures are resolved in. A second document is appended after
  // a separator. True when md4c accepted the text.
  bool load_markdown(const std::string& path, const std::string& folder);
  // The same over text already in memory (no extension check): what the
  // loader and the fuzz target run.
  bool load_markdown_text(std::string_view text, const std::string& folder);
  // Deletes every item of both panels and resets the parse state; the
  // loaded paths are forgotten.
  void clear_document();

  // Unchanged size: nothing. Otherwise the item's behaviour, then
  // `fit_panels`.
  void set_size(std::int32_t w, std::int32_t h) override;
  // The wheel (kinds 5 and 6) selects the table-of-contents entry of the
  // first visible heading of the current section; other kinds: false.
  bool on_mouse(mouse_event& e) override;

  // Panel sizes from the widget size, every content child re-wrapped to the
  // new width, then `scroll_to_section`.
  void fit_panels();
  // Scrolls the content so the heading of `current_section_` is on top.
  void scroll_to_section();
  // Shows only the section whose heading text equals `text` (up to the next
  // heading of the same or a higher level); an empty text shows everything.
  void filter(const std::string& text);
  void clear_filter() { filter(""); }

  // --- topic lists ---
  // Clears the selection of every topic list, selects the rows whose text is
  // `name` and makes the last one the current section. No event.
  void select_topic_by_name(const std::string& name);
  // The topic lists' callback: a selection (kind 13) naming a heading of the
  // content moves the current section there (clearing the previous list's
  // selection when it lies in another list) and scrolls to it.
  void on_topic_list_event(const event& e);

  // --- heading paths ---
  // The path of a heading of `level` under `current`: its first level - 1
  // components ("-" where missing), then `text`, joined by "|".
  static std::string heading_path(const std::string& current, std::int32_t level, const std::string& text);
  static std::string path_first_level(const std::string& path);
  // Without the last component and trailing "-" components; empty unless
  // the path has 2 to 6 components.
  static std::string path_parent(const std::string& path);

  // --- access ---
  container* get_toc_panel() const { return toc_panel_; }
  container* get_content_panel() const { return content_panel_; }
  const std::string& get_current_section() const { return current_section_; }
  const std::string& get_heading_path() const { return heading_path_; }
  const std::string& get_document_folder() const { return document_folder_; }
  const std::vector<std::string>& get_document_paths() const { return document_paths_; }
  const list_state& get_list_state() const { return list_state_; }
  const text_style& get_style(std::int32_t kind) const { return styles_.at(kind); }
  void set_url_opener(url_opener opener) { url_opener_ = std::move(opener); }
  // The table-of-contents list of a first-level heading path; null if none.
  list* find_topic_list(const std::string& first_level) const;

  // The confined form of a document's link or picture target: the path
  // inside `folder` with "/" separators; empty when the target is absolute,
  // climbs out through "..", or is empty.
  static std::string resolve_in_folder(const std::string& folder, const std::string& target);

  // "<document_widget>", the item element in "<document_item>", the
  // table-of-contents visibility, the documentation folder, the current
  // section and the loaded documents, "</document_widget>". The laid-out
  // items are not saved: reading reloads the documents.
  std::ostream& write_xml(std::ostream& os) const override;
  void read_xml(std::istream& is) override;

  // md4c's callbacks land here (the parser's user data is the widget).
  int enter_block(int type, void* detail);
  int leave_block(int type, void* detail);
  int enter_span(int type, void* detail);
  int leave_span(int type, void* detail);
  int text(int type, const char* data, std::uint32_t size);

 private:
  void build_styles();
  void make_panels();
  void refresh_style() { current_style_ = styles_[element_kind_]; }
  void emit_text(const std::string& run);
  void add_heading_list(const std::string& text_run);
  void add_toc_entry(const std::string& text_run, const std::string& path);
  void add_picture(const std::string& source);
  void add_separator();
  void follow_link(const std::string& target);
  // Once per target and widget.
  void report_target(const std::string& what, const std::string& target);
  std::int32_t content_child_width() const;

  list_state list_state_;
  std::int32_t element_kind_ = 0;
  std::int32_t previous_kind_ = 0;
  // Open image spans: their alternative text is not shown as text.
  std::int32_t image_depth_ = 0;
  container* toc_panel_ = nullptr;
  container* content_panel_ = nullptr;
  std::string heading_path_;
  std::string current_section_;
  std::int32_t indent_level_ = 0;
  text_style current_style_;
  std::string link_url_;
  std::string document_folder_;
  std::vector<std::string> document_paths_;
  std::map<std::int32_t, text_style> styles_;
  std::set<std::string> reported_targets_;
  url_opener url_opener_;
  // Events of the content's buttons and the topic lists reach the widget
  // only while it lives.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ulra::tolvi
