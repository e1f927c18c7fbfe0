#pragma once
// A private folder for a test's files.

#include <filesystem>
#include <string>

namespace ulra::test {

// Creates a new, empty folder with a unique name under the system's
// temporary folder (`prefix` followed by random characters) and removes it
// with everything in it when it ends. A test fails when the folder cannot be
// made.
class temp_folder {
 public:
  explicit temp_folder(const std::string& prefix = "ulra_test_");
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace ulra::test
