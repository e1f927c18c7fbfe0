#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace ulra::test {

temp_folder::temp_folder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()))
    path_ = pattern;
  else
    ADD_FAILURE() << "cannot create a temporary folder " << pattern;
}

temp_folder::~temp_folder() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ulra::test
