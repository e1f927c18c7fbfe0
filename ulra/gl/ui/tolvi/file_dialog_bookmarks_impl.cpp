#include "ulra/gl/ui/tolvi/file_dialog_bookmarks.h"

namespace ulra::tolvi {

std::vector<file_dialog_bookmark>& file_dialog_bookmarks() {
  static std::vector<file_dialog_bookmark> list;
  return list;
}

}  // namespace ulra::tolvi
