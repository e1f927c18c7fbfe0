#pragma once
// The process-wide configuration: fifty numbered on/off toggles (ids 21 to
// 70) and the named settings that are not part of any show content (network
// switches, peer-to-peer limits, GPU cache and upload limits, log retention,
// debugging aids). Every subsystem consults it before it chooses a code path.
//
// The settings are saved as the `<config_singleton>` element of the project
// data store (`write_xml` / `read_xml`); there is no settings file of its own.
//
// Thread contract:
// - `instance` may be called from any thread; `destroy` only at shutdown on
//   the main thread, once no other thread uses the object.
// - Getters may be called from any thread. "Locked" fields take the object's
//   recursive lock for each access; the others are atomics. A load or save
//   holds the lock throughout.
// - The toggle table and the settings kept outside the object are static:
//   they keep their values across a destruction and re-creation of the object.
//
// Settings owned by higher layers (the texture manager's recycler flag and
// byte limit, the OpenGL error-check flags, the depth-sensor manager's
// logging flag, the Yocto support flag) are reached through links that their
// owners install at start-up (`link_*`). Until an owner is linked the value is
// kept here, so it still loads and saves.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/serializable.h"

namespace ulra {

// Toggle ids. The enumerators bounding the table are exclusive.
enum config_toggle : std::int64_t {
  menu_cs_begin_static = 20,
  menu_cs_disable_low_res_controller_rendering = 21,
  menu_cs_vfx_realtime_debug = 22,
  menu_cs_force_root_rendering = 23,
  menu_cs_vertex_tracking_shader = 24,
  menu_cs_rtc_discard_parent_points = 25,
  menu_cs_multicast_udp_data = 26,
  menu_cs_use_new_file_dialog = 27,
  menu_cs_vci_threaded_async = 28,
  menu_cs_vci_dual_pbo = 29,
  menu_cs_vci_threaded_pbo = 30,
  menu_cs_tex_cache_recycler = 31,
  menu_cs_render_target_recycler = 32,
  menu_cs_disable_rt_splitting = 33,
  menu_cs_soft_silhouettes = 34,
  menu_cs_force_ldr_timeline = 35,
  menu_cs_canvas_splitting = 36,
  menu_cs_artnet_channel_release = 37,
  menu_cs_fm_quidal_non_sync = 38,
  menu_cs_keld_full_clean = 39,
  menu_cs_measurement_mode = 40,
  menu_cs_rt_calib_passive_non_rigid_align = 41,
  menu_cs_rt_calib_passive_rigid_align = 42,
  menu_cs_x64_conversion = 43,
  menu_cs_dev_mode_debug = 44,
  menu_cs_tcp_unclean_shutdown = 45,
  menu_cs_use_profiler_v2 = 46,
  menu_cs_convert_rec601 = 47,
  menu_cs_table_id_in_cells = 48,
  menu_cs_cuvid_async_decode = 49,
  menu_cs_use_sw_h264_conversion = 50,
  menu_cs_gl_profilers = 51,
  menu_cs_show_profilers = 52,
  menu_cs_serialized_pjlink_control = 53,
  menu_cs_fast_quit = 54,
  menu_cs_old_p2p = 55,
  menu_cs_fbx_enable_animation = 56,
  menu_cs_keld_filter_y = 57,
  menu_cs_graph_force_update = 58,
  menu_cs_use_custom_skin = 59,
  menu_cs_keld_skip_blend_update = 60,
  menu_cs_new_display_ident = 61,
  menu_cs_conversion_ya16_fix = 62,
  menu_cs_adjust_reconstruction = 63,
  menu_cs_shadow_blender = 64,
  menu_cs_shadow_samples = 65,
  menu_cs_time_independent_fluid = 66,
  menu_cs_fps_stats = 67,
  menu_cs_core_affinity = 68,
  menu_cs_ctrl_gl_sync_disable = 69,
  menu_cs_optitrack_tracker_exclusion = 70,
  menu_cs_end_static = 71,
};

// One record of the static toggle table.
struct config_toggle_record {
  std::int64_t id;
  const char* label;
  bool default_state;
  bool saved;  // whether the settings element writes this toggle
};

class config_singleton : public singleton<config_singleton>, public serializable<config_singleton>, noncopyable {
 public:
  config_singleton();
  ~config_singleton();

  // --- toggles (any thread) ---------------------------------------------------

  // Out-of-range ids (outside 21..70) are reported and read as false.
  static bool get_toggle(std::int64_t id);
  // Out-of-range ids are reported and nothing is stored. Toggle 31 is also
  // copied into the texture manager's recycler flag.
  static void set_toggle(std::int64_t id, bool state);
  // The table, ids 21 to 70 in order (labels, defaults, saved flags).
  static const std::vector<config_toggle_record>& toggle_table();
  // The element name of a toggle in the settings element: its label with every
  // space replaced by "_" ("Multicast_UDP_data").
  static std::string toggle_tag(const config_toggle_record& record);

  // --- locked fields ----------------------------------------------------------

  bool zlib() const;
  void set_zlib(bool value);
  bool d_show_control() const;
  void set_d_show_control(bool value);
  bool d_send_message() const;
  void set_d_send_message(bool value);
  bool restart_on_thread_crash() const;
  void set_restart_on_thread_crash(bool value);
  double update_ids_ref_point_precision() const;
  void set_update_ids_ref_point_precision(double value);
  double mipmap_level() const;
  void set_mipmap_level(double value);
  std::int32_t opti_jpeg() const;
  void set_opti_jpeg(std::int32_t value);
  std::uint64_t log_file_expiration() const;
  void set_log_file_expiration(std::uint64_t days);
  std::int32_t vp_transformation_delay() const;
  void set_vp_transformation_delay(std::int32_t value);
  double h264_max_size() const;
  void set_h264_max_size(double gigabytes);

  // --- atomic fields ----------------------------------------------------------

  double gpu_cache_max_size() const { return gpu_cache_max_size_.load(); }
  // Stores the value (GB), then sets the texture manager's byte limit to
  // GB x 1073741824 (a negative or non-finite value gives a limit of 0).
  void set_gpu_cache_max_size(double gigabytes);
  bool gpu_persistent_mapped_pbo() const { return gpu_persistent_mapped_pbo_.load(); }
  void set_gpu_persistent_mapped_pbo(bool value) { gpu_persistent_mapped_pbo_.store(value); }
  std::int32_t gpu_pbo_num_buffers() const { return gpu_pbo_num_buffers_.load(); }
  // Never below 2.
  void set_gpu_pbo_num_buffers(std::int32_t value);
  // Runtime value, not a setting: the ST 2110 output's current frame number.
  std::int32_t st2110_frame_index() const { return st2110_frame_index_.load(); }
  void set_st2110_frame_index(std::int32_t value) { st2110_frame_index_.store(value); }
  bool virtual_depth_sensors_enabled() const { return virtual_depth_sensors_enabled_.load(); }
  void set_virtual_depth_sensors_enabled(bool value) { virtual_depth_sensors_enabled_.store(value); }
  std::int32_t virtual_depth_sensors_count() const { return virtual_depth_sensors_count_.load(); }
  void set_virtual_depth_sensors_count(std::int32_t value) { virtual_depth_sensors_count_.store(value); }

  // Written by the main thread, read from any thread.
  std::uint64_t p2p_pool_size() const { return p2p_pool_size_.load(std::memory_order_relaxed); }
  void set_p2p_pool_size(std::uint64_t bytes) { p2p_pool_size_.store(bytes, std::memory_order_relaxed); }
  std::int32_t p2p_max_wait() const { return p2p_max_wait_.load(std::memory_order_relaxed); }
  void set_p2p_max_wait(std::int32_t ms) { p2p_max_wait_.store(ms, std::memory_order_relaxed); }
  double p2p_convert_perf() const { return p2p_convert_perf_.load(std::memory_order_relaxed); }
  void set_p2p_convert_perf(double share) { p2p_convert_perf_.store(share, std::memory_order_relaxed); }
  bool stutter_fix_v1() const { return stutter_fix_v1_.load(std::memory_order_relaxed); }
  void set_stutter_fix_v1(bool value) { stutter_fix_v1_.store(value, std::memory_order_relaxed); }

  // --- settings kept outside the object -----------------------------------------

  // The fatal-error path's flag: on an unhandled exception, show a window and
  // wait for a debugger ("-debug_exceptions").
  static void set_debug_exceptions(bool value);
  static bool debug_exceptions();

  // Log lines and frame-rate figures also go to the console (read by the log
  // writer through its settings source, which the object installs).
  static void set_allow_console_output(bool value);
  static bool allow_console_output();

  // The process-wide comparator of names (toolkit lists and tables, media
  // library, device and layer lists): natural order when on, plain byte order
  // (shorter first on a common prefix) when off.
  static void set_natural_sort_order(bool value);
  static bool natural_sort_order();
  static bool compare_names(std::string_view a, std::string_view b);

  // Links to settings owned by higher layers. A null function removes the link.
  using flag_getter = bool (*)();
  using flag_setter = void (*)(bool);
  using byte_limit_setter = void (*)(std::uint64_t);
  static void link_texture_manager(flag_setter set_recycler, byte_limit_setter set_cache_limit);
  static void link_lidar_logging(flag_getter get, flag_setter set);
  static void link_gl_error_flags(flag_getter get_prompt, flag_setter set_prompt, flag_getter get_break,
                                  flag_setter set_break);
  // `set` stores the value unforced, so a value forced from the command line
  // stays.
  static void link_yocto_enabled(flag_getter get, flag_setter set);

  static bool lidar_logging();
  static void set_lidar_logging(bool value);
  static bool prompt_on_error();
  static void set_prompt_on_error(bool value);
  static bool break_on_error();
  static void set_break_on_error(bool value);
  static bool yocto_enabled();
  static void set_yocto_enabled(bool value);

  // True when toggle 47 ("Convert Rec 601") is on or the format code is 1 or
  // 2: the hardware YUV converter then uses the Rec. 601 matrix.
  static bool use_rec601(std::int32_t format_code);

  // --- the "Advanced Options" panel's open sections ---------------------------

  std::vector<std::string> open_groups() const;
  void apply_open_groups(const std::vector<std::string>& titles);

  // --- the settings element -----------------------------------------------------

  void write_xml(std::ostream& os) const;
  // Reads the element if the stream is positioned at "<config_singleton>",
  // else leaves the stream where it was. Missing elements keep their values;
  // unknown ones are skipped; wrong closing tags and out-of-range values are
  // reported through the assertion helper and reading goes on.
  void read_xml(std::istream& is);

  // --- advanced options panel ---
  // The panel lives in the toolkit, above this layer. While it is linked,
  // `open_groups` (and so the saved element) answers from its open sections
  // and `apply_open_groups` also opens them on it; then those calls, and
  // loads and saves, run on the UI thread. The list stays kept here, so a
  // list read while no panel is linked is saved again unchanged. Null
  // functions remove the link.
  using open_groups_source = std::function<std::vector<std::string>()>;
  using open_groups_sink = std::function<void(const std::vector<std::string>&)>;
  static void link_advanced_options_panel(open_groups_source get, open_groups_sink apply);

 private:
  mutable std::recursive_mutex lock_;

  // Guarded by lock_.
  bool zlib_ = false;
  bool d_show_control_ = false;
  bool d_send_message_ = false;
  bool restart_on_thread_crash_ = false;
  double update_ids_ref_point_precision_ = 0.3;
  double mipmap_level_ = 0.0;
  std::int32_t opti_jpeg_ = 0;
  std::uint64_t log_file_expiration_ = 30;
  std::int32_t vp_transformation_delay_ = 0;
  double h264_max_size_ = 2.0;
  std::vector<std::string> open_groups_;

  std::atomic<double> gpu_cache_max_size_{2.0};
  std::atomic<bool> gpu_persistent_mapped_pbo_{true};
  std::atomic<std::int32_t> gpu_pbo_num_buffers_{3};
  std::atomic<std::int32_t> st2110_frame_index_{-1};
  std::atomic<std::uint64_t> p2p_pool_size_{33554432};
  std::atomic<std::int32_t> p2p_max_wait_{60000};
  std::atomic<double> p2p_convert_perf_{1.0};
  std::atomic<bool> virtual_depth_sensors_enabled_{false};
  std::atomic<std::int32_t> virtual_depth_sensors_count_{4};
  std::atomic<bool> stutter_fix_v1_{false};
};

}  // namespace ulra
