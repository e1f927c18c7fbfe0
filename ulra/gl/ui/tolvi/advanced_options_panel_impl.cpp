#include <GL/glew.h>
#include <GL/glx.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/directory_manager.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/nvapi_wrapper.h"
#include "ulra/gl/program.h"
#include "ulra/gl/ui/tolvi/advanced_options_panel.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"
#include "ulra/log_stream.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/string_utils.h"
#include "ulra/system/crash_report.h"
#include "ulra/system/path_utils.h"

namespace ulra::tolvi {

namespace {

// Offsets of the controls from the base id (the toggles' offsets are their
// toggle ids, 21 to 70).
enum control_offset : std::int32_t {
  show_panel = 0,
  window_offset = 1,
  zlib = 5,
  disable_show_control = 7,
  disable_send_message = 8,
  restart_on_thread_crash = 12,
  first_toggle = 21,
  use_profiler_v2 = 46,
  use_custom_skin = 59,
  last_toggle = 70,
  mipmap_level = 103,
  log_file_expiry = 106,
  vp_transformation_delay = 107,
  p2p_max_wait = 108,
  p2p_pool_size = 109,
  p2p_convert_perf = 110,
  opti_jpeg = 111,
  reserved_112 = 112,
  use_core_paths = 113,
  shader_lang = 114,
  verbose = 115,
  debug_groups = 116,
  debug_output = 117,
  first_source_bit = 118,
  last_source_bit = 123,
  first_type_bit = 124,
  last_type_bit = 132,
  first_severity_bit = 133,
  last_severity_bit = 136,
  gl_error_button = 137,
  gl_state_button = 138,
  skip_fonts = 139,
  sdf_filter_size = 140,
  gpu_cache_size = 141,
  reserved_142 = 142,
  gpu_persistent_pbo = 143,
  gpu_pbo_num_buffers = 144,
  prompt_on_error = 145,
  break_on_error = 146,
  reserved_147 = 147,
  h264_max_size = 148,
  virtual_depth_sensors = 149,
  virtual_depth_sensors_count = 150,
  lidar_logging = 151,
  debug_exceptions = 152,
  natural_sort_order = 153,
  yocto_support = 154,
  console_output = 155,
  stutter_fix_v1 = 156,
  nvapi_full_refresh = 157,
};

constexpr std::uint64_t bytes_per_mib = 1048576;

// Slider values are doubles that a peer or a stored cue may also carry: a
// value no 32-bit integer holds (not finite, or out of range) is reported
// and refused, since converting it would be undefined.
bool to_int32(double value, std::int32_t& out) {
  const bool fits = std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0;
  if (!ULRA_ASSERT_MSG(fits, "advanced options: a value outside the 32-bit range")) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

bool all_modifiers(const event& e) {
  return e.key_modifiers_state.ctrl && e.key_modifiers_state.alt && e.key_modifiers_state.shift;
}

// The two skins the custom-skin toggle switches between, each fixed once per
// process.
struct skin_choice {
  std::string folder;
};

const skin_choice& startup_skin(tolvi_interface& root) {
  static skin_choice choice;
  static std::once_flag once;
  std::call_once(once, [&root] {
    choice.folder = directory_manager::instance()->get_path(2);
    if (choice.folder.empty()) choice.folder = root.get_skin().get_folder();
  });
  return choice;
}

const skin_choice& standard_skin() {
  static skin_choice choice;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* from_environment = std::getenv("ULRA_SKINS_DIR");
    choice.folder = from_environment && *from_environment
                        ? std::string(from_environment)
                        : string_utils::join_path(system::get_executable_directory(), "../skin/");
  });
  return choice;
}

// The panel the configuration object reaches (the last one built; UI
// thread only), so that another panel going away never unlinks it.
const advanced_options_panel* linked_panel = nullptr;

}  // namespace

advanced_options_panel::advanced_options_panel(config_singleton& config, tolvi_interface& root, log_manager& logs)
    : config_(config), root_(root), logs_(logs) {}

advanced_options_panel::~advanced_options_panel() {
  remove_window();
}

void advanced_options_panel::remove_window() {
  if (!window_) return;
  if (linked_panel == this) {
    config_singleton::link_advanced_options_panel(nullptr, nullptr);
    linked_panel = nullptr;
  }
  // A window the root no longer lists was deleted or taken by its new owner.
  const auto& windows = root_.get_top_containers();
  if (std::find(windows.begin(), windows.end(), window_) != windows.end()) root_.remove_container(window_, true);
  window_ = nullptr;
}

// --- building -------------------------------------------------------------------

widget* advanced_options_panel::make_section(const std::string& title, std::int32_t depth) {
  auto* section = new widget(title, invalid_id, true, true, true);
  section->set_minimizable(true);
  section->collapse();
  section->set_closable(false, 12);
  section->set_margin(0);
  section->set_min_width(section_width - 10 * depth);
  return section;
}

item* advanced_options_panel::prepare(item* control, const std::string& tooltip) {
  control->set_width(control_width);
  control->set_label_alignment(1, 0);
  if (tooltip.empty()) {
    control->set_tooltip(control->get_label());
    control->set_label_as_tooltip(true);
  } else {
    control->set_tooltip(tooltip);
  }
  return control;
}

void advanced_options_panel::add_control(widget* section, std::int32_t depth, item* control) {
  control->set_width(section_width - 10 * depth - 10);
  // A repeated id would make one control answer for another in cues and
  // remote commands: reported, the control still added.
  struct id_view {
    std::int32_t value;
    std::int32_t id() const { return value; }
  };
  const id_view control_id{control->get_id()};
  const id_view* item = &control_id;
  const std::set<std::int32_t>& used_ids = used_ids_;
  // clang-format off
  ULRA_ASSERT(used_ids.find( item->id() ) == used_ids.end());
  // clang-format on
  used_ids_.insert(control->get_id());
  section->add_item(control);
}

item* advanced_options_panel::toggle_control(std::int32_t offset, const std::string& label, bool state,
                                             const std::string& tooltip) {
  return prepare(new toggle(label, base_id_ + offset, state), tooltip);
}

item* advanced_options_panel::config_toggle(std::int32_t id) {
  const config_toggle_record& record = config_singleton::toggle_table()[static_cast<std::size_t>(id - first_toggle)];
  return toggle_control(id, record.label, config_singleton::get_toggle(id));
}

item* advanced_options_panel::slider_control(std::int32_t offset, const std::string& label, double value,
                                             double min_value, double max_value, const std::string& tooltip) {
  return prepare(new slider(label, base_id_ + offset, value, min_value, max_value), tooltip);
}

void advanced_options_panel::build_opengl_section(widget* developer) {
  gl::gl_debug_settings& gl_settings = gl::debug_settings();
  widget* section = make_section(gl_settings.label(), 1);
  auto add = [this, section](item* control) { add_control(section, 1, control); };

  add(toggle_control(use_core_paths, "Use Core Paths", gl_settings.get_use_core_paths(),
                     "Activates modern OpenGL paths requiring Core profile."));

  // The language row goes in as it is: its label and combo are not controls
  // of their own width.
  auto* row = new widget("", invalid_id, true, false, true);
  row->set_margin(0);
  row->set_layout_direction(1);
  row->add_item(new label("Def. Shader Lang", invalid_id));
  auto* language = new combo("Default Shader Lang", base_id_ + shader_lang);
  language->add_entry("Cg", static_cast<std::int32_t>(gl::shader_lang::cg));
  language->add_entry("GLSL", static_cast<std::int32_t>(gl::shader_lang::glsl));
  // The language in force, so the row never shows one that is not used.
  if (!language->select_value(static_cast<std::int32_t>(gl::get_default_shader_lang())))
    language->select_value(static_cast<std::int32_t>(gl::shader_lang::cg));
  language->set_width(45);
  row->add_item(language);
  section->add_item(row);

  add(toggle_control(verbose, "Verbose", gl_settings.get_verbose(), "Activates a few extra error messages."));
  add(toggle_control(debug_groups, "Use Debug Groups", gl_settings.get_use_debug_groups(),
                     "Activates debug groups usage."));
  add(toggle_control(debug_output, "Debug Output", gl_settings.get_debug_output()));

  auto bit_section = [&](const char* title, std::int32_t first_offset, const std::vector<const char*>& labels,
                         auto has_bit) {
    widget* bits = make_section(title, 1);
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::int32_t bit = 1 << i;
      add_control(bits, 1, toggle_control(first_offset + static_cast<std::int32_t>(i), labels[i], has_bit(bit)));
    }
    section->add_item(bits);
  };
  bit_section("Source", first_source_bit,
              {"API", "Window System", "Shader Compiler", "Third Party", "Application", "Other"},
              [&gl_settings](std::int32_t bit) { return gl_settings.has_source_bits(bit); });
  bit_section("Type", first_type_bit,
              {"Error", "Deprecated Behavior", "Undefined Behavior", "Portability", "Performance", "Marker",
               "Push Group", "Pop Group", "Other"},
              [&gl_settings](std::int32_t bit) { return gl_settings.has_type_bits(bit); });
  bit_section("Severity", first_severity_bit, {"High", "Medium", "Low", "Notification"},
              [&gl_settings](std::int32_t bit) { return gl_settings.has_severity_bits(bit); });

  add(prepare(new button("Trigger OpenGL error", base_id_ + gl_error_button), {}));
  add(prepare(new button("Dump OpenGL state", base_id_ + gl_state_button), {}));
  add(toggle_control(skip_fonts, "Skip fonts", gl_settings.get_skip_fonts(),
                     "Skips font rendering (to profile performance)."));
  add(slider_control(sdf_filter_size, "SDF filter size", root_.get_sdf_filter_size(), 0, 100));
  add(slider_control(gpu_cache_size, "GPU Cache Size (GB)", config_.gpu_cache_max_size(), 0, 16,
                     "GPU texture and PBO max cache size (GB)."));
  add(slider_control(gpu_pbo_num_buffers, "GPU PBO num buffers", config_.gpu_pbo_num_buffers(), 0, 10,
                     "GPU number of buffers used for PBO transfers."));
  add(toggle_control(gpu_persistent_pbo, "GPU persistent PBO", config_.gpu_persistent_mapped_pbo(),
                     "GPU persistent mapped PBO - should be enabled"));
  add(toggle_control(prompt_on_error, "Prompt on error", config_singleton::prompt_on_error(),
                     "Stalls execution and prompt to attach a debugger when an OpenGL error occurs"));
  add(toggle_control(break_on_error, "Break on error", config_singleton::break_on_error(),
                     "Calls DebugBreak() when an OpenGL error occurs"));

  developer->add_item(section);
  gl_settings.apply();
}

void advanced_options_panel::build_tolvi(std::int32_t base_id) {
  remove_window();
  base_id_ = base_id;

  window_ = new widget("Advanced Options", base_id_ + window_offset, true, true, false, {});
  window_->set_size(0, 0);  // the layout sizes it around its sections
  window_->hide();
  window_->set_margin(8);
  used_ids_.clear();

  auto section_of_toggles = [this](const std::string& title, const std::vector<std::int32_t>& ids) {
    widget* section = make_section(title, 0);
    for (const std::int32_t id : ids) add_control(section, 0, config_toggle(id));
    return section;
  };

  window_->add_item(section_of_toggles("3D Scene", {40, 41, 42}));
  window_->add_item(section_of_toggles("KELD", {39, 57, 60}));
  window_->add_item(section_of_toggles("Timeline", {21, 23, 35}));

  widget* media = section_of_toggles("Media", {28, 29, 30, 31, 32, 33, 43, 47, 49, 50, 56});
  add_control(media, 0, slider_control(h264_max_size, "H264 Decoder Max Size (GB)", config_.h264_max_size(), 0, 16));
  widget* p2p = make_section("P2P options", 1);
  add_control(
      p2p, 1,
      slider_control(p2p_pool_size, "IO pool size (MB)", static_cast<double>(config_.p2p_pool_size() / bytes_per_mib),
                     8, 512, "Size of the IO pool in MB. It is pointless to go above 50."));
  add_control(p2p, 1,
              slider_control(p2p_max_wait, "Max wait (ms)", config_.p2p_max_wait(), -1, 200000,
                             "Time after which an operation is considered as having failed. Increasing this "
                             "value will give the system more time to complete."));
  add_control(p2p, 1,
              slider_control(p2p_convert_perf, "P2P/Conversion Perf (%)", config_.p2p_convert_perf() * 100, 1, 100,
                             "Percentage of system ressources allowed for P2P import and media conversion. "
                             "Lowering this value will reduce import/conversion performances but allow more "
                             "ressources for smoother system playback."));
  media->add_item(p2p);
  window_->add_item(media);

  widget* io = section_of_toggles("I/O", {38, 53});
  add_control(io, 0, slider_control(opti_jpeg, "Optitrack cam threads", config_.opti_jpeg(), 0, 4));
  window_->add_item(io);

  widget* networking = make_section("Networking", 0);
  add_control(networking, 0,
              toggle_control(disable_show_control, "Disable UDP Show Control", config_.d_show_control()));
  add_control(networking, 0,
              toggle_control(disable_send_message, "Disable UDP Send Message", config_.d_send_message()));
  add_control(networking, 0, toggle_control(zlib, "Zlib Compression", config_.zlib()));
  for (const std::int32_t id : {26, 37, 45, 55}) add_control(networking, 0, config_toggle(id));
  window_->add_item(networking);

  widget* system_section = section_of_toggles("System", {24, 25, 36, 48, 54});
  add_control(system_section, 0,
              slider_control(log_file_expiry, "Log File Expiry (days)",
                             static_cast<double>(config_.log_file_expiration()), 0, 365));
  add_control(system_section, 0,
              toggle_control(natural_sort_order, "Natural Sort Order", config_singleton::natural_sort_order(),
                             "Uses natural sort everywhere possible."));
  window_->add_item(system_section);

  widget* developer = make_section("(Developer)", 0);
  add_control(developer, 0,
              toggle_control(restart_on_thread_crash, "Restart on thread crash", config_.restart_on_thread_crash()));
  for (const std::int32_t id : {22, 34, 44, 46, 51, 52, 58, 59}) add_control(developer, 0, config_toggle(id));
  add_control(developer, 0,
              toggle_control(virtual_depth_sensors, "Virtual Depth Sensors", config_.virtual_depth_sensors_enabled()));
  add_control(developer, 0,
              slider_control(virtual_depth_sensors_count, "Virtual Depth Sensors Count",
                             config_.virtual_depth_sensors_count(), 0, 8));
  build_opengl_section(developer);
  add_control(developer, 0, slider_control(mipmap_level, "Mipmap Level", config_.mipmap_level(), 0, 8));
  add_control(developer, 0,
              slider_control(vp_transformation_delay, "VP Xform fifo (experimental)", config_.vp_transformation_delay(),
                             0, 365));
  add_control(developer, 0,
              toggle_control(lidar_logging, "LIDAR Logging", config_singleton::lidar_logging(),
                             "Activates detailed logging of LIDAR events."));
  add_control(developer, 0,
              toggle_control(debug_exceptions, "Debug Exceptions", config_singleton::debug_exceptions(),
                             "When an exception occurs, pops a window and wait for a debugger to connect."));
  add_control(developer, 0,
              toggle_control(console_output, "Allow Console Output", config_singleton::allow_console_output(),
                             "Allow outputing messages to the Console window.\nDisabling this might help avoid "
                             "stutters in high frame-rate scenarios."));
  add_control(developer, 0,
              toggle_control(stutter_fix_v1, "Stutter fix (V1)", config_.stutter_fix_v1(),
                             "Enables the original (unsafe) stutter fix,\nUse as a last resort if it still happens "
                             "despite being officially fixed.\nWARNING: When active, G-Sync state no longer "
                             "updated."));
  add_control(developer, 0,
              prepare(new button("NVAPI Full Refresh", base_id_ + nvapi_full_refresh),
                      "Refreshes all internal NVAPI states manually"));
  window_->add_item(developer);

  widget* deprecated = section_of_toggles("(Deprecated)", {27});
  add_control(deprecated, 0,
              toggle_control(yocto_support, "Yocto Support", config_singleton::yocto_enabled(),
                             "Re-enables support for deprecated Yocto light sensors."));
  window_->add_item(deprecated);

  // Toggles that no section lists still get a control, at the end of
  // "System", so every toggle can be edited.
  const std::int32_t before = system_section->get_item_count();
  for (std::int32_t id = first_toggle; id <= last_toggle; ++id)
    if (!used_ids_.contains(base_id_ + id)) add_control(system_section, 0, config_toggle(id));
  if (const std::int32_t added = system_section->get_item_count() - before; added != 0)
    log_warning << "Added " << added << " ConfigSingleton items.";

  root_.add_container(window_);
  linked_panel = this;
  config_singleton::link_advanced_options_panel(
      [this] { return open_groups(); }, [this](const std::vector<std::string>& titles) { apply_open_groups(titles); });
}

// --- refresh ----------------------------------------------------------------------

void advanced_options_panel::set_toggle_by_id(std::int32_t offset, bool state) {
  for (item* found : window_->find_items(base_id_ + offset, static_cast<std::int32_t>(item_type::toggle)))
    static_cast<toggle*>(found)->set_state(state);
}

void advanced_options_panel::set_slider_by_id(std::int32_t offset, double value) {
  for (item* found : window_->find_items(base_id_ + offset, static_cast<std::int32_t>(item_type::slider)))
    static_cast<slider*>(found)->set_value(value);
}

void advanced_options_panel::update_tolvi() {
  if (!window_) return;
  set_toggle_by_id(zlib, config_.zlib());
  set_toggle_by_id(disable_show_control, config_.d_show_control());
  set_toggle_by_id(disable_send_message, config_.d_send_message());
  set_toggle_by_id(restart_on_thread_crash, config_.restart_on_thread_crash());
  set_slider_by_id(mipmap_level, config_.mipmap_level());
  set_slider_by_id(opti_jpeg, config_.opti_jpeg());
  if (!expiry_drag_held_ && !pending_expiry_.active)
    set_slider_by_id(log_file_expiry, static_cast<double>(config_.log_file_expiration()));
  set_slider_by_id(vp_transformation_delay, config_.vp_transformation_delay());
  set_slider_by_id(h264_max_size, config_.h264_max_size());
  set_slider_by_id(gpu_cache_size, config_.gpu_cache_max_size());
  set_slider_by_id(gpu_pbo_num_buffers, config_.gpu_pbo_num_buffers());
  set_toggle_by_id(gpu_persistent_pbo, config_.gpu_persistent_mapped_pbo());
  set_slider_by_id(p2p_pool_size, static_cast<double>(config_.p2p_pool_size() / bytes_per_mib));
  set_slider_by_id(p2p_max_wait, config_.p2p_max_wait());
  set_slider_by_id(p2p_convert_perf, config_.p2p_convert_perf() * 100);
  set_toggle_by_id(virtual_depth_sensors, config_.virtual_depth_sensors_enabled());
  set_slider_by_id(virtual_depth_sensors_count, config_.virtual_depth_sensors_count());
  set_toggle_by_id(lidar_logging, config_singleton::lidar_logging());
  set_toggle_by_id(debug_exceptions, config_singleton::debug_exceptions());
  set_toggle_by_id(natural_sort_order, config_singleton::natural_sort_order());
  set_toggle_by_id(yocto_support, config_singleton::yocto_enabled());
  set_toggle_by_id(console_output, config_singleton::allow_console_output());
  set_toggle_by_id(stutter_fix_v1, config_.stutter_fix_v1());
  for (std::int32_t id = first_toggle; id <= last_toggle; ++id) set_toggle_by_id(id, config_singleton::get_toggle(id));
}

// --- open sections ------------------------------------------------------------------

namespace {

// The sections under the window, depth first, the window excluded.
std::vector<container*> sections_of(const widget& window) {
  std::vector<container*> sections;
  for (item* found : window.collect_items()) {
    if (found == &window || found->get_base_type() != 2) continue;
    auto* c = static_cast<container*>(found);
    if (c->is_minimizable() && c->get_item_count() > 0 && !c->get_label().empty()) sections.push_back(c);
  }
  return sections;
}

}  // namespace

std::vector<std::string> advanced_options_panel::open_groups() const {
  std::vector<std::string> titles;
  if (!window_) return titles;
  for (container* section : sections_of(*window_))
    if (!section->is_collapsed()) titles.push_back(section->get_label());
  return titles;
}

void advanced_options_panel::apply_open_groups(const std::vector<std::string>& titles) {
  if (!window_) return;
  for (container* section : sections_of(*window_)) {
    if (std::find(titles.begin(), titles.end(), section->get_label()) != titles.end())
      section->expand();
    else
      section->collapse();
  }
}

// --- events -------------------------------------------------------------------------

bool advanced_options_panel::tolvi_callback(const event& e) {
  const std::int32_t offset = e.id - base_id_;
  const bool on = e.b_value;
  const double value = e.d_value;
  std::int32_t whole = 0;
  gl::gl_debug_settings& gl_settings = gl::debug_settings();

  if (offset == show_panel) {
    if (window_ && !e.network_event) {
      if (window_->is_visible()) {
        window_->hide();
      } else {
        window_->show();
        root_.set_foreground_container(window_);
      }
    }
    return true;
  }
  if (offset >= first_toggle && offset <= last_toggle) {
    if (offset == use_profiler_v2) {
      auto& profiler = monitoring::profiler_repository::instance();
      on ? profiler.use_repository_v2() : profiler.use_repository_v1();
    } else if (offset == use_custom_skin) {
      switch_skin(on);
    }
    config_singleton::set_toggle(offset, on);
    return true;
  }
  if (offset >= first_source_bit && offset <= last_source_bit) {
    gl_settings.set_source_bit(1 << (offset - first_source_bit), on);
    return true;
  }
  if (offset >= first_type_bit && offset <= last_type_bit) {
    gl_settings.set_type_bit(1 << (offset - first_type_bit), on);
    return true;
  }
  if (offset >= first_severity_bit && offset <= last_severity_bit) {
    gl_settings.set_severity_bit(1 << (offset - first_severity_bit), on);
    return true;
  }

  switch (offset) {
    case zlib:
      config_.set_zlib(on);
      return true;
    case disable_show_control:
      config_.set_d_show_control(on);
      return true;
    case disable_send_message:
      config_.set_d_send_message(on);
      return true;
    case restart_on_thread_crash:
      config_.set_restart_on_thread_crash(on);
      return true;
    case mipmap_level:
      config_.set_mipmap_level(value);
      return true;
    case log_file_expiry:
      on_log_expiry(e);
      return true;
    case vp_transformation_delay:
      if (to_int32(value, whole)) config_.set_vp_transformation_delay(whole);
      return true;
    case p2p_max_wait:
      if (to_int32(value, whole)) config_.set_p2p_max_wait(whole);
      return true;
    case p2p_pool_size: {
      // MiB to bytes; a value no byte count can hold is refused.
      const bool fits = std::isfinite(value) && value >= 0 &&
                        value < static_cast<double>(std::numeric_limits<std::uint64_t>::max() / bytes_per_mib);
      if (ULRA_ASSERT_MSG(fits, "advanced options: an IO pool size outside the byte range"))
        config_.set_p2p_pool_size(static_cast<std::uint64_t>(value) * bytes_per_mib);
      return true;
    }
    case p2p_convert_perf:
      config_.set_p2p_convert_perf(value / 100);
      return true;
    case opti_jpeg:
      if (to_int32(value, whole)) config_.set_opti_jpeg(whole);
      return true;
    case reserved_112:
    case reserved_142:
    case reserved_147:
      return true;
    case use_core_paths:
      gl_settings.set_use_core_paths(on);
      return true;
    case shader_lang:
      gl::set_default_shader_lang(static_cast<gl::shader_lang>(e.i_value));
      return true;
    case verbose:
      gl_settings.set_verbose(on);
      return true;
    case debug_groups:
      gl_settings.set_use_debug_groups(on);
      return true;
    case debug_output:
      gl_settings.set_debug_output(on);
      return true;
    case gl_error_button:
      trigger_gl_error(e);
      return true;
    case gl_state_button:
      dump_gl_state();
      return true;
    case skip_fonts:
      gl_settings.set_skip_fonts(on);
      return true;
    case sdf_filter_size:
      root_.set_sdf_filter_size(static_cast<float>(value));
      return true;
    case gpu_cache_size:
      config_.set_gpu_cache_max_size(value);
      return true;
    case gpu_persistent_pbo:
      config_.set_gpu_persistent_mapped_pbo(on);
      return true;
    case gpu_pbo_num_buffers:
      if (to_int32(value, whole)) config_.set_gpu_pbo_num_buffers(whole == 0 || whole == 1 ? 2 : whole);
      return true;
    case prompt_on_error:
      config_singleton::set_prompt_on_error(on);
      return true;
    case break_on_error:
      config_singleton::set_break_on_error(on);
      return true;
    case h264_max_size:
      config_.set_h264_max_size(value);
      return true;
    case virtual_depth_sensors:
      config_.set_virtual_depth_sensors_enabled(on);
      return true;
    case virtual_depth_sensors_count:
      if (to_int32(value, whole)) config_.set_virtual_depth_sensors_count(whole);
      return true;
    case lidar_logging:
      config_singleton::set_lidar_logging(on);
      return true;
    case debug_exceptions:
      if (all_modifiers(e)) {
        log_warning << "Generating minidump";
        // The writer never logs: a report that could not be written is said
        // here, so the operator does not count on a file that is not there.
        if (const std::uint32_t failure = system::write_minidump(""); failure != 0) {
          char code[16] = {};
          std::to_chars(code, code + sizeof code - 1, failure, 16);
          log_error << "Advanced options: the crash report could not be written in \"" << system::get_dumps_folder()
                    << "\" (error 0x" << code << ").";
        }
      } else {
        config_singleton::set_debug_exceptions(on);
      }
      return true;
    case natural_sort_order:
      config_singleton::set_natural_sort_order(on);
      return true;
    case yocto_support:
      config_singleton::set_yocto_enabled(on);
      return true;
    case console_output:
      config_singleton::set_allow_console_output(on);
      return true;
    case stutter_fix_v1:
      config_.set_stutter_fix_v1(on);
      return true;
    case nvapi_full_refresh:
      gl::nvapi_wrapper::instance()->refresh_all();
      return true;
    default:
      return false;
  }
}

// --- actions ------------------------------------------------------------------------

void advanced_options_panel::on_log_expiry(const event& e) {
  // The answer of the confirmation box asked below.
  if (e.kind() == event_kind::activated) {
    const pending_expiry pending = std::move(pending_expiry_);
    pending_expiry_ = {};
    if (!pending.active || !e.b_value) return;
    // Exactly the files the question named, and only those still there.
    for (const std::string& path : pending.files) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
      if (ec) log_error << "Advanced options: could not delete the log file \"" << path << "\": " << ec.message();
    }
    config_.set_log_file_expiration(static_cast<std::uint64_t>(pending.days));
    return;
  }

  std::int32_t days = 0;
  if (!to_int32(e.d_value, days)) return;
  days = std::max(days, 0);
  const bool lowered = static_cast<std::uint64_t>(days) < config_.log_file_expiration();
  // Replayed events (cues, peers) store what was recorded; the log writer's
  // own expiry scan then applies it.
  const std::vector<std::string> files = lowered && !e.network_event
                                             ? logs_.log_files_older_than(static_cast<std::uint64_t>(days))
                                             : std::vector<std::string>{};
  if (files.empty()) {
    expiry_drag_held_ = false;
    config_.set_log_file_expiration(static_cast<std::uint64_t>(days));
    return;
  }
  // Mid-gesture the value is held back; the gesture's final event asks.
  if (!e.need_remote_update) {
    expiry_drag_held_ = true;
    return;
  }
  expiry_drag_held_ = false;
  pending_expiry_ = {true, days, files};
  std::string question = "Setting the log file expiry to " + std::to_string(days) + " days deletes these " +
                         std::to_string(files.size()) + " log files now:\n";
  for (const std::string& path : files) question += path + "\n";
  question += "Delete them?";
  show_confirmation_box(base_id_ + log_file_expiry, "", question.c_str(), 1, 0, "OK", "Cancel", true);
}

void advanced_options_panel::trigger_gl_error(const event& e) {
  if (all_modifiers(e) && config_singleton::get_toggle(menu_cs_dev_mode_debug)) {
    log_error << "Triggering intentional crash (likely to test dump functionality).";
    std::abort();
  }
  if (!glXGetCurrentContext() || !glDebugMessageInsert) {
    log_warning << "Advanced options: the OpenGL debug output is not available in this context.";
    return;
  }
  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_ERROR, 0, GL_DEBUG_SEVERITY_HIGH, -1,
                       "Advanced options triggered an intentional error.");
}

void advanced_options_panel::dump_gl_state() {
  // The dump reads GL state: without a current context its calls would go
  // nowhere (or through unloaded entry points).
  if (!glXGetCurrentContext() || !glActiveTexture) {
    log_warning << "Advanced options: no OpenGL context is current; the OpenGL state cannot be dumped.";
    return;
  }
  gl::dump_gl_state();
}

void advanced_options_panel::switch_skin(bool custom) {
  // Both are fixed at the first switch: the start-up skin as it was then.
  const skin_choice& startup = startup_skin(root_);
  const skin_choice& standard = standard_skin();
  root_.load_skin(custom ? startup.folder : standard.folder);
}

}  // namespace ulra::tolvi
