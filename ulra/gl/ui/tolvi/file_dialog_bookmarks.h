#pragma once
// The file dialogs' bookmarks: one process-wide list shared by every file
// dialog, saved with the project's UI state (ui_state_file.h), which
// replaces the whole list when it reads one.
//
// Thread contract: UI thread only, like the dialogs that use it.

#include <string>
#include <vector>

namespace ulra::tolvi {

struct file_dialog_bookmark {
  std::string name;
  std::string path;
  bool operator==(const file_dialog_bookmark&) const = default;
};

std::vector<file_dialog_bookmark>& file_dialog_bookmarks();

}  // namespace ulra::tolvi
