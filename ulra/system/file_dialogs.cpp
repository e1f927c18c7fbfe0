#include "ulra/system/file_dialogs.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "ulra/log_stream.h"
#include "ulra/system/disk_tools.h"

namespace ulra::system {
namespace {

constexpr std::size_t max_filter_bytes = 64 * 1024;

std::mutex provider_lock;
std::shared_ptr<const file_dialog_provider> current_provider;
std::atomic<bool> missing_reported{false};

std::shared_ptr<const file_dialog_provider> provider() {
  std::lock_guard<std::mutex> guard(provider_lock);
  return current_provider;
}

void report_missing(const char* function) {
  if (!missing_reported.exchange(true)) log_warning << function << " : no file dialog is available";
}

}  // namespace

std::shared_ptr<const file_dialog_provider> set_file_dialog_provider(
    std::shared_ptr<const file_dialog_provider> provider_in) {
  std::lock_guard<std::mutex> guard(provider_lock);
  std::swap(current_provider, provider_in);
  return provider_in;
}

std::vector<std::pair<std::string, std::string>> parse_dialog_filter(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!filter) return pairs;
  std::vector<std::string> texts;
  std::size_t at = 0;
  while (at < max_filter_bytes && filter[at] != '\0') {
    const std::size_t length = strnlen(filter + at, max_filter_bytes - at);
    texts.emplace_back(filter + at, length);
    at += length + 1;
  }
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) pairs.emplace_back(texts[i], texts[i + 1]);
  return pairs;
}

std::string browse_for_folder(std::string initial_folder, std::string root_folder, native_window owner) {
  const auto p = provider();
  if (!p || !p->browse_for_folder) {
    report_missing("browse_for_folder");
    return std::string();
  }
  return p->browse_for_folder(folder_request{std::move(initial_folder), std::move(root_folder), owner});
}

std::vector<std::string> browse_for_files(const char* filter, std::string initial_folder, native_window owner,
                                          std::string title) {
  const auto p = provider();
  if (!p || !p->browse_for_files) {
    report_missing("browse_for_files");
    return {};
  }
  const std::string current = get_current_directory();
  std::vector<std::string> chosen =
      p->browse_for_files(files_request{parse_dialog_filter(filter), std::move(initial_folder), owner, std::move(title)});
  if (!current.empty() && get_current_directory() != current) set_current_directory(current);
  return chosen;
}

}  // namespace ulra::system
