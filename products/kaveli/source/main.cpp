// kaveli [--data-dir DIR] [--project FILE] [--clear-color R,G,B] [--frames N] [--no-window]
//
// Start-up: the log goes to <data dir>/logs (created when missing), one dated
// file per run; the file's path is printed on standard output. The output
// window opens, clears to the configured colour, draws a line of text with
// the texture font and the toolkit's skinned panel with its pop-up
// (output_window.h) for a bounded number of frames, and closes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "kaveli_version.h"
#include "output_window.h"
#include "ulra/auto_parameter/registry.h"
#include "ulra/framework.h"
#include "ulra/gl/demo_window.h"
#include "ulra/log_manager.h"
#include "ulra/log_stream.h"
#include "ulra/system/computer_info.h"
#include "ulra/threading/crash_policy.h"

namespace {

struct options {
  std::filesystem::path data_dir = ".";
  std::string project;  // opened by later start-up steps
  ulra::gl::demo_window_options window;
  bool open_window = true;
};

// "R,G,B" with each component in 0..1.
bool parse_colour(std::string_view text, ulra::gl::demo_window_options& window) {
  float c[3];
  int used = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%f,%f,%f%n", &c[0], &c[1], &c[2], &used) != 3 || used != static_cast<int>(copy.size()))
    return false;
  for (float v : c)
    if (!(v >= 0.0f && v <= 1.0f)) return false;
  window.red = c[0];
  window.green = c[1];
  window.blue = c[2];
  return true;
}

bool parse_frames(std::string_view text, int& frames) {
  const std::string copy(text);
  char* end = nullptr;
  const long v = std::strtol(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0' || v < 1 || v > 100000) return false;
  frames = static_cast<int>(v);
  return true;
}

// False (with a message on standard error) for an unknown option or a
// missing value.
bool parse_options(int argc, char** argv, options& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      out.data_dir = argv[++i];
    } else if (arg == "--project" && i + 1 < argc) {
      out.project = argv[++i];
    } else if (arg == "--clear-color" && i + 1 < argc) {
      if (!parse_colour(argv[++i], out.window)) {
        std::fprintf(stderr, "kaveli: --clear-color takes R,G,B with each component in 0..1: %s\n", argv[i]);
        return false;
      }
    } else if (arg == "--frames" && i + 1 < argc) {
      if (!parse_frames(argv[++i], out.window.frames)) {
        std::fprintf(stderr, "kaveli: --frames takes a count from 1 to 100000: %s\n", argv[i]);
        return false;
      }
    } else if (arg == "--no-window") {
      out.open_window = false;
    } else {
      std::fprintf(stderr,
                   "kaveli: unknown option or missing value: %s\nusage: kaveli [--data-dir DIR] [--project FILE] "
                   "[--clear-color R,G,B] [--frames N] [--no-window]\n",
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
  // Before the log manager's first use: it opens its file in this folder and
  // starts it with the product's name and version.
  ulra::log_manager::log_folder_ = logs.string();
  ulra::log_manager::product_text_ = kaveli::product_label;
  ulra::threading::set_product_label(kaveli::product_label);
  ulra::log_manager::set_host_name_source(&ulra::system::get_computer_name);

  ulra::log_manager* log = ulra::log_manager::instance();
  // Before any owner loads saved parameters: they are re-created by type name.
  ulra::register_auto_parameter_types();
  ulra::log_info << "Data folder : " << std::filesystem::absolute(opts.data_dir).string();
  if (!opts.project.empty()) ulra::log_info << "Project : " << opts.project;

  int exit_code = 0;
  if (opts.open_window) {
    // Room for the panels beside and below one another.
    opts.window.width = 1280;
    opts.window.height = 720;
    opts.window.title = kaveli::product_name;
    opts.window.text = kaveli::product_name;
    ulra::log_info << "Opening the output window (" << opts.window.width << "x" << opts.window.height << ", "
                   << opts.window.frames << " frames)";
    if (kaveli::run_output_window(opts.window, KAVELI_SKIN_DIR) != 0) {
      ulra::log_error << "kaveli : could not open the output window (no X display or OpenGL context).";
      exit_code = 1;
    } else {
      ulra::log_info << "Output window closed.";
    }
  }

  const std::string log_file = log->get_log_file_name();

  // Last step of the teardown: everything logged reaches the file.
  log->shutdown();
  ulra::log_manager::destroy();
  // After the writer's console echo, so it is the run's last line.
  std::printf("Log file : %s\n", log_file.c_str());
  std::fflush(stdout);
  return exit_code;
}
