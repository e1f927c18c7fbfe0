#pragma once
// The folder and file selection dialogs.
//
//   std::string folder = ulra::system::browse_for_folder(current, std::string(), owner);
//   auto files = ulra::system::browse_for_files("Graph V2 Files (*.fxt2)\0*.fxt2\0\0", folder, owner, "Open graph");
//
// The dialogs themselves are the UI toolkit's file browser: the toolkit
// registers a provider at start-up with `set_file_dialog_provider`. Until one
// is registered both functions log once ("... : no file dialog is available")
// and return the cancel result (empty text, empty list).
//
// Both are modal for the caller: they block the calling thread (the main
// thread) until the provider answers. `browse_for_files` gives the current
// directory back as it was before the call, whatever the provider did.
//
// Thread safety: the provider may be set and the dialogs called from any
// thread; a provider is kept alive by every call that uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ulra::system {

// An X11 window id; 0 for none (the provider then picks the active window).
using native_window = std::uint64_t;

struct folder_request {
  std::string initial_folder;  // selected when the dialog opens; may be empty
  std::string root_folder;     // top of the tree; empty for the whole file system
  native_window owner = 0;
};

struct files_request {
  // (display text, pattern) pairs, e.g. ("Graph V2 Files (*.fxt2)", "*.fxt2"); the first is selected.
  std::vector<std::pair<std::string, std::string>> filters;
  std::string initial_folder;  // empty: the provider's default
  native_window owner = 0;
  std::string title;  // empty: the provider's default
};

struct file_dialog_provider {
  // The chosen folder's path, or empty text on cancel.
  std::function<std::string(const folder_request&)> browse_for_folder;
  // Full paths of the chosen existing files, in order; empty on cancel.
  std::function<std::vector<std::string>(const files_request&)> browse_for_files;
};

// Installs the provider (null: none) and returns the previous one.
std::shared_ptr<const file_dialog_provider> set_file_dialog_provider(
    std::shared_ptr<const file_dialog_provider> provider);

std::string browse_for_folder(std::string initial_folder, std::string root_folder, native_window owner);

// `filter` is the platform filter list: display text and pattern pairs, each
// ended by a NUL, the list ended by a second NUL (read at most 64 KiB).
std::vector<std::string> browse_for_files(const char* filter, std::string initial_folder, native_window owner,
                                          std::string title);

// The pairs of a filter list (what `browse_for_files` hands the provider).
std::vector<std::pair<std::string, std::string>> parse_dialog_filter(const char* filter);

}  // namespace ulra::system
