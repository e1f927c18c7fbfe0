// kaveli [--data-dir DIR] [--project FILE]
//
// Start-up: the log goes to <data dir>/logs (created when missing), one dated
// file per run; the file's path is printed on standard output.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "ulra/framework.h"
#include "ulra/log_manager.h"
#include "ulra/log_stream.h"
#include "ulra/system/computer_info.h"

namespace {

struct options {
  std::filesystem::path data_dir = ".";
  std::string project;  // opened by later start-up steps
};

// False (with a message on standard error) for an unknown option or a
// missing value.
bool parse_options(int argc, char** argv, options& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      out.data_dir = argv[++i];
    } else if (arg == "--project" && i + 1 < argc) {
      out.project = argv[++i];
    } else {
      std::fprintf(stderr, "kaveli: unknown option or missing value: %s\nusage: kaveli [--data-dir DIR] [--project FILE]\n",
                   argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ulra::install_framework_hooks();

  options opts;
  if (!parse_options(argc, argv, opts)) return 2;

  const std::filesystem::path logs = opts.data_dir / "logs";
  std::error_code ec;
  std::filesystem::create_directories(logs, ec);
  if (ec) {
    std::fprintf(stderr, "kaveli: cannot create the logs folder %s: %s\n", logs.c_str(), ec.message().c_str());
    return 1;
  }
  // Before the log manager's first use: it opens its file in this folder.
  ulra::log_manager::log_folder_ = logs.string();
  ulra::log_manager::set_host_name_source(&ulra::system::get_computer_name);

  ulra::log_manager* log = ulra::log_manager::instance();
  ulra::log_info << "Data folder : " << std::filesystem::absolute(opts.data_dir).string();
  if (!opts.project.empty()) ulra::log_info << "Project : " << opts.project;

  const std::string log_file = log->get_log_file_name();

  // Last step of the teardown: everything logged reaches the file.
  log->shutdown();
  ulra::log_manager::destroy();
  // After the writer's console echo, so it is the run's last line.
  std::printf("Log file : %s\n", log_file.c_str());
  std::fflush(stdout);
  return 0;
}
