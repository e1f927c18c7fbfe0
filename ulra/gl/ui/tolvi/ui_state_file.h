#pragma once
// The UI state saved with a project: the root's display settings (zoom and
// pan of the view, UI scale, snap distance, alpha, two brightness factors),
// the five workspace texts and the file dialogs' bookmarks, as the element
// `<tolvi_save_v2>`; the older element `<tolvi>` is still read. The product
// keeps it in the project's ".uuc" file together with the node-graph UI's
// own element.
//
// `ui_state` is the element's content as values: the writer takes it whole;
// the reader starts from the caller's current values and changes only what
// the element carries (a zoom outside 0.5 to 4 or a non-finite value is not
// taken). The older element also places and shows or hides items of the
// root directly.
//
// Reading is tolerant: unknown tokens are skipped, a misplaced closing tag
// is reported through the assertion helper and reading goes on, a malformed
// number ends the reading and keeps what was read before.
//
// Thread contract: UI thread (the older element touches the item tree); the
// file is read and written on the calling thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/file_dialog_bookmarks.h"
#include "ulra/gl/ui/tolvi/item.h"
#include "ulra/gl/ui/tolvi/workspace.h"
#include "ulra/status.h"

namespace ulra::tolvi {

class tolvi_interface;

struct ui_state {
  // Bookmarks past this many are dropped when read (reported once).
  static constexpr std::size_t max_bookmarks = 4096;

  float zoom = 1.0f;
  ivec2 pan;
  float ui_scale = 1.0f;
  std::int32_t snap_distance = 10;
  float alpha = 1.0f;
  float brightness = 1.0f;
  float colour_brightness = 1.0f;
  // Read from the older element only: red, green, blue of the text colour.
  std::optional<std::array<double, 3>> text_colour;
  std::array<std::string, workspace_slot_count> workspaces;
  // Written as given; set by the reader only when the element holds a list
  // (the process-wide list is then replaced by it, even when it is empty).
  std::optional<std::vector<file_dialog_bookmark>> bookmarks;
};

// What the reader met.
enum class ui_state_read : std::int32_t {
  absent,      // the next token was neither element: nothing read, stream restored
  complete,    // an element read to its closing tag
  incomplete,  // an element cut short (truncated or malformed); what was read is kept
};

// The `<tolvi_save_v2>` element; reals as the shortest text that reads back
// to the same value; a brightness below 1 is written as 1.
void write_ui_state(std::ostream& os, const ui_state& state);
// A `<tolvi_save_v2>` or `<tolvi>` element when one comes next. `root`
// receives the older element's item placements. The stream is left after
// the element.
ui_state_read read_ui_state(std::istream& is, ui_state& state, tolvi_interface& root);

// The project's UI state file: the project file's name with the extension
// ".uuc", beside it.
std::string ui_state_file_path(const std::string& project_path);

// One project's UI state file. Saving goes through the safe save (a
// temporary file, flushed, then renamed): a failed save leaves the previous
// file. A file that exists but could not be read, or was found damaged, is
// not written over: the next save keeps it as "<name>.bad" first.
class ui_state_file {
 public:
  // Files larger than this are refused whole (the bound holds while reading).
  static constexpr std::size_t max_bytes = 64u << 20;

  // Writes the toolkit's element (`tolvi`) and the node-graph UI's content.
  using element_writer = std::function<void(std::ostream&)>;
  // Reads the toolkit's element; the result says how far it got.
  using state_reader = std::function<ui_state_read(std::istream&)>;
  // Reads the node-graph UI's content, leaving its closing tag.
  using content_reader = std::function<void(std::istream&)>;

  explicit ui_state_file(std::string path) : path_(std::move(path)) {}

  // "<tolvi>\n", the element, "\n</tolvi>\n", then the node-graph UI's
  // element "<graph_system_ui>\n", its content, "\n</graph_system_ui>\n".
  status_t save(const element_writer& tolvi, const element_writer& graph_ui);
  // Reads the file with a handler for each of the two elements. A missing
  // file is no error (nothing is read). A file that cannot be read, is too
  // large, or whose toolkit element is damaged or absent gives an error
  // naming the file; what could be read of a damaged one has been applied.
  status_t load(const state_reader& tolvi, const content_reader& graph_ui);

  // The product's calls around a project save and load: saving first stores
  // the current layout in workspace slot 0 while the UI is shown, then writes
  // the root's state; loading applies the root's state (and slot 0).
  status_t save(tolvi_interface& root, const element_writer& graph_ui);
  status_t load(tolvi_interface& root, const content_reader& graph_ui);

  const std::string& path() const { return path_; }
  // The last load found the file unreadable or damaged.
  bool keeps_damaged_file() const { return damaged_; }

 private:
  std::string path_;
  bool damaged_ = false;
};

}  // namespace ulra::tolvi
