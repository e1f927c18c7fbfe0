#include <array>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/log_manager.h"
#include "ulra/string_utils.h"
#include "ulra/threading/crash_policy.h"
#include "ulra/xml_utils.h"

namespace ulra {
namespace {

using lock_guard = std::lock_guard<std::recursive_mutex>;

constexpr std::size_t toggle_count = menu_cs_end_static - menu_cs_begin_static - 1;

const std::vector<config_toggle_record>& toggle_records() {
  static const std::vector<config_toggle_record> records = {
      {21, "Disable low-res controller rendering", false, true},
      {22, "VFX realtime debug (Dev feat.)", false, true},
      {23, "Force Root Rendering", false, true},
      {24, "Vertex Tracking Shader", false, true},
      {25, "RTC Discard Parent Points", false, true},
      {26, "Multicast UDP data", true, true},
      {27, "Use new file dialog", true, true},
      {28, "VCI Threaded Async", false, true},
      {29, "VCI dual-PBO", true, true},
      {30, "VCI Threaded PBO", false, true},
      {31, "Tex Cache Recycler", true, true},
      {32, "Render Target Recycler", false, true},
      {33, "Disable RT splitting", false, true},
      {34, "Soft Silhouettes", false, true},
      {35, "Force LDR timeline", false, true},
      {36, "Canvas splitting (WIP)", false, true},
      {37, "Artnet Channel Release", true, true},
      {38, "FM Quidal Non Sync", false, true},
      {39, "KELD Full + Clean", false, true},
      {40, "Measurement mode", true, true},
      {41, "RT Calib Passive - Non-rigid Align", false, true},
      {42, "RT Calib Passive - Rigid Align", false, true},
      {43, "x64 conversion", false, false},
      {44, "Dev Mode Debug", false, false},
      {45, "TCP unclean shutdown", false, false},
      {46, "Use Profiler V2 (WIP)", false, true},
      {47, "Convert Rec 601", false, false},
      {48, "Table id in cells", false, true},
      {49, "CUVID Async decode", false, true},
      {50, "Use SW h264 conversion", true, true},
      {51, "GL Profilers", false, false},
      {52, "Show Profilers", false, false},
      {53, "Serialized PJLink control", false, true},
      {54, "Fast Quit", false, true},
      {55, "Use Legacy P2P", false, true},
      {56, "FBX enable animation", false, true},
      {57, "KELD Filter Y", false, true},
      {58, "Graph force update", false, true},
      {59, "Use Custom Skin", false, false},
      {60, "KELD skip blend update", false, true},
      {61, "New Display Ident", true, true},
      {62, "Conversion YA16 Fix", true, true},
      {63, "Adjust Reconstruction", true, true},
      {64, "Shadow Blender", false, false},
      {65, "Shadow Samples", false, false},
      {66, "Time-independent Fluid", true, true},
      {67, "FPS stats", false, true},
      {68, "Core Affinity", false, true},
      {69, "Ctrl - GL Sync disable", false, true},
      {70, "Optitrack Tracker Exclusion", true, true},
  };
  return records;
}

// Toggle states are read and written from any thread without a lock, hence
// atomics (relaxed: each state is independent).
std::array<std::atomic<bool>, toggle_count>& toggle_states() {
  static std::array<std::atomic<bool>, toggle_count> states;
  static std::once_flag initialised;
  std::call_once(initialised, [] {
    for (std::size_t i = 0; i < toggle_count; ++i) states[i].store(toggle_records()[i].default_state);
  });
  return states;
}

bool toggle_id_valid(std::int64_t id) {
  return id > menu_cs_begin_static && id < menu_cs_end_static;
}
std::atomic<bool>& toggle_state(std::int64_t id) {
  return toggle_states()[static_cast<std::size_t>(id - menu_cs_begin_static - 1)];
}

// Settings kept outside the object.
std::atomic<bool> g_debug_exceptions{false};
std::atomic<bool> g_allow_console_output{true};
std::atomic<bool> g_natural_sort_order{true};

// A flag owned by a higher layer, with the value kept here until it links.
struct linked_flag {
  std::atomic<config_singleton::flag_getter> get{nullptr};
  std::atomic<config_singleton::flag_setter> set{nullptr};
  std::atomic<bool> fallback;
  explicit linked_flag(bool initial) : fallback(initial) {}
  bool read() const {
    auto g = get.load();
    return g ? g() : fallback.load();
  }
  void write(bool value) {
    if (auto s = set.load())
      s(value);
    else
      fallback.store(value);
  }
};

linked_flag g_lidar_logging{false};
linked_flag g_prompt_on_error{false};
linked_flag g_break_on_error{false};
linked_flag g_yocto_enabled{false};

std::atomic<config_singleton::flag_setter> g_texture_recycler_sink{nullptr};
std::atomic<config_singleton::byte_limit_setter> g_texture_cache_limit_sink{nullptr};

// Mirrors of the two fields that lower layers (the thread base, the log
// writer) read through hooks. The hooks read these instead of the object, so
// they stay safe while the object is being destroyed at shutdown.
std::atomic<bool> g_restart_on_thread_crash_mirror{false};
std::atomic<std::uint64_t> g_log_file_expiration_mirror{30};

void copy_recycler_flag() {
  if (auto sink = g_texture_recycler_sink.load()) sink(toggle_state(menu_cs_tex_cache_recycler).load());
}

std::uint64_t gigabytes_to_bytes(double gigabytes) {
  const double bytes = gigabytes * 1073741824.0;
  if (!(bytes > 0.0)) return 0;  // negative, zero or NaN
  if (bytes >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(bytes);
}

// ----------------------------------------------------------------------------
// Reading helpers

// Limits of the values that come from saved data and from other systems:
// counts that size queues, pools and thread sets are checked before use.
constexpr std::int64_t max_opti_jpeg_threads = 256;
constexpr std::int64_t max_vp_transformation_delay = 10000;
constexpr std::int64_t max_pbo_buffers = 64;
constexpr std::int64_t max_virtual_depth_sensors = 64;
constexpr std::uint64_t max_p2p_pool_size = std::uint64_t{1} << 36;  // 64 GiB
constexpr std::uint64_t max_log_file_expiration_days = 36500;
constexpr double max_memory_gigabytes = 1024.0;
// The open sections' titles: a few dozen short texts.
constexpr std::size_t max_open_groups_bytes = 65536;

void report_range(const char* tag, const std::string& value_text, std::uint32_t line) {
  const std::string message =
      std::string("config_singleton : value ") + value_text + " of <" + tag + "> is out of range; the setting is kept.";
  assert_handler(false, "value_in_range", ULRA_DETAIL_STRINGIZE(__FILE__), line, message.c_str());
}

// Extraction of an unsigned value that refuses a leading minus sign (the
// stream's own extraction would wrap it round).
bool extract_unsigned(std::istream& is, std::uint64_t& value, bool& negative) {
  is >> std::ws;
  negative = is.peek() == '-';
  if (negative) {
    std::int64_t v = 0;
    is >> v;
    value = 0;
    negative = v != 0;
  } else {
    is >> value;
  }
  return !is.fail();
}

template <class T>
std::string text_of(T value) {
  if constexpr (std::is_floating_point_v<T>)
    return xml_utils::format_number(static_cast<double>(value));
  else
    return std::to_string(value);
}

void trim(std::string& text) {
  static constexpr const char* blanks = " \n\r\t\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const auto last = text.find_last_not_of(blanks);
  text = text.substr(first, last - first + 1);
}

const std::vector<std::string>& toggle_open_tags() {
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> t;
    for (const auto& r : toggle_records()) t.push_back("<" + config_singleton::toggle_tag(r) + ">");
    return t;
  }();
  return tags;
}

}  // namespace

// ----------------------------------------------------------------------------
// Life cycle

config_singleton::config_singleton() {
  g_restart_on_thread_crash_mirror.store(restart_on_thread_crash_);
  g_log_file_expiration_mirror.store(log_file_expiration_);
  threading::set_restart_on_thread_crash_query(+[] { return g_restart_on_thread_crash_mirror.load(); });
  log_manager::set_settings_source(+[] {
    log_settings s;
    s.log_file_expiration_days = g_log_file_expiration_mirror.load();
    s.allow_console_output = g_allow_console_output.load();
    return s;
  });
  // Deleted at process exit if the application has not destroyed it.
  static std::once_flag exit_handler;
  std::call_once(exit_handler, [] { std::atexit([] { config_singleton::destroy(); }); });
}

config_singleton::~config_singleton() {
  // The hooks stay installed: they read the mirrors, which hold the last
  // values, so workers still running at shutdown never reach a freed object.
}

// ----------------------------------------------------------------------------
// Toggles

bool config_singleton::get_toggle(std::int64_t id) {
  if (!ULRA_ASSERT_MSG(toggle_id_valid(id), "id > menu_cs_begin_static && id < menu_cs_end_static")) return false;
  return toggle_state(id).load(std::memory_order_relaxed);
}

void config_singleton::set_toggle(std::int64_t id, bool state) {
  if (!ULRA_ASSERT_MSG(toggle_id_valid(id), "id > menu_cs_begin_static && id < menu_cs_end_static")) return;
  toggle_state(id).store(state, std::memory_order_relaxed);
  if (id == menu_cs_tex_cache_recycler) copy_recycler_flag();
}

const std::vector<config_toggle_record>& config_singleton::toggle_table() {
  return toggle_records();
}

std::string config_singleton::toggle_tag(const config_toggle_record& record) {
  std::string tag = record.label;
  for (char& c : tag)
    if (c == ' ') c = '_';
  return tag;
}

// ----------------------------------------------------------------------------
// Locked fields

bool config_singleton::zlib() const {
  lock_guard l(lock_);
  return zlib_;
}
void config_singleton::set_zlib(bool value) {
  lock_guard l(lock_);
  zlib_ = value;
}
bool config_singleton::d_show_control() const {
  lock_guard l(lock_);
  return d_show_control_;
}
void config_singleton::set_d_show_control(bool value) {
  lock_guard l(lock_);
  d_show_control_ = value;
}
bool config_singleton::d_send_message() const {
  lock_guard l(lock_);
  return d_send_message_;
}
void config_singleton::set_d_send_message(bool value) {
  lock_guard l(lock_);
  d_send_message_ = value;
}
bool config_singleton::restart_on_thread_crash() const {
  lock_guard l(lock_);
  return restart_on_thread_crash_;
}
void config_singleton::set_restart_on_thread_crash(bool value) {
  lock_guard l(lock_);
  restart_on_thread_crash_ = value;
  g_restart_on_thread_crash_mirror.store(value);
}
double config_singleton::update_ids_ref_point_precision() const {
  lock_guard l(lock_);
  return update_ids_ref_point_precision_;
}
void config_singleton::set_update_ids_ref_point_precision(double value) {
  lock_guard l(lock_);
  update_ids_ref_point_precision_ = value;
}
double config_singleton::mipmap_level() const {
  lock_guard l(lock_);
  return mipmap_level_;
}
void config_singleton::set_mipmap_level(double value) {
  lock_guard l(lock_);
  mipmap_level_ = value;
}
std::int32_t config_singleton::opti_jpeg() const {
  lock_guard l(lock_);
  return opti_jpeg_;
}
void config_singleton::set_opti_jpeg(std::int32_t value) {
  lock_guard l(lock_);
  opti_jpeg_ = value;
}
std::uint64_t config_singleton::log_file_expiration() const {
  lock_guard l(lock_);
  return log_file_expiration_;
}
void config_singleton::set_log_file_expiration(std::uint64_t days) {
  lock_guard l(lock_);
  log_file_expiration_ = days;
  g_log_file_expiration_mirror.store(days);
}
std::int32_t config_singleton::vp_transformation_delay() const {
  lock_guard l(lock_);
  return vp_transformation_delay_;
}
void config_singleton::set_vp_transformation_delay(std::int32_t value) {
  lock_guard l(lock_);
  vp_transformation_delay_ = value;
}
double config_singleton::h264_max_size() const {
  lock_guard l(lock_);
  return h264_max_size_;
}
void config_singleton::set_h264_max_size(double gigabytes) {
  lock_guard l(lock_);
  h264_max_size_ = gigabytes;
}

void config_singleton::set_gpu_cache_max_size(double gigabytes) {
  gpu_cache_max_size_.store(gigabytes);
  if (auto sink = g_texture_cache_limit_sink.load()) sink(gigabytes_to_bytes(gigabytes));
}

void config_singleton::set_gpu_pbo_num_buffers(std::int32_t value) {
  gpu_pbo_num_buffers_.store(value < 2 ? 2 : value);
}

// ----------------------------------------------------------------------------
// Settings kept outside

void config_singleton::set_debug_exceptions(bool value) {
  g_debug_exceptions.store(value);
}
bool config_singleton::debug_exceptions() {
  return g_debug_exceptions.load();
}
void config_singleton::set_allow_console_output(bool value) {
  g_allow_console_output.store(value);
}
bool config_singleton::allow_console_output() {
  return g_allow_console_output.load();
}
void config_singleton::set_natural_sort_order(bool value) {
  g_natural_sort_order.store(value);
}
bool config_singleton::natural_sort_order() {
  return g_natural_sort_order.load();
}

bool config_singleton::compare_names(std::string_view a, std::string_view b) {
  return g_natural_sort_order.load(std::memory_order_relaxed) ? string_utils::natural_less(a, b) : a < b;
}

void config_singleton::link_texture_manager(flag_setter set_recycler, byte_limit_setter set_cache_limit) {
  g_texture_recycler_sink.store(set_recycler);
  g_texture_cache_limit_sink.store(set_cache_limit);
}
void config_singleton::link_lidar_logging(flag_getter get, flag_setter set) {
  g_lidar_logging.get.store(get);
  g_lidar_logging.set.store(set);
}
void config_singleton::link_gl_error_flags(flag_getter get_prompt, flag_setter set_prompt, flag_getter get_break,
                                           flag_setter set_break) {
  g_prompt_on_error.get.store(get_prompt);
  g_prompt_on_error.set.store(set_prompt);
  g_break_on_error.get.store(get_break);
  g_break_on_error.set.store(set_break);
}
void config_singleton::link_yocto_enabled(flag_getter get, flag_setter set) {
  g_yocto_enabled.get.store(get);
  g_yocto_enabled.set.store(set);
}

bool config_singleton::lidar_logging() {
  return g_lidar_logging.read();
}
void config_singleton::set_lidar_logging(bool value) {
  g_lidar_logging.write(value);
}
bool config_singleton::prompt_on_error() {
  return g_prompt_on_error.read();
}
void config_singleton::set_prompt_on_error(bool value) {
  g_prompt_on_error.write(value);
}
bool config_singleton::break_on_error() {
  return g_break_on_error.read();
}
void config_singleton::set_break_on_error(bool value) {
  g_break_on_error.write(value);
}
bool config_singleton::yocto_enabled() {
  return g_yocto_enabled.read();
}
void config_singleton::set_yocto_enabled(bool value) {
  g_yocto_enabled.write(value);
}

bool config_singleton::use_rec601(std::int32_t format_code) {
  instance();
  return get_toggle(menu_cs_convert_rec601) || format_code == 1 || format_code == 2;
}

// ----------------------------------------------------------------------------
// Panel sections

namespace {

struct panel_link {
  std::mutex mutex;
  config_singleton::open_groups_source get;
  config_singleton::open_groups_sink apply;
};

panel_link& advanced_options_link() {
  static panel_link link;
  return link;
}

config_singleton::open_groups_source linked_source() {
  std::lock_guard<std::mutex> l(advanced_options_link().mutex);
  return advanced_options_link().get;
}

config_singleton::open_groups_sink linked_sink() {
  std::lock_guard<std::mutex> l(advanced_options_link().mutex);
  return advanced_options_link().apply;
}

}  // namespace

void config_singleton::link_advanced_options_panel(open_groups_source get, open_groups_sink apply) {
  std::lock_guard<std::mutex> l(advanced_options_link().mutex);
  advanced_options_link().get = std::move(get);
  advanced_options_link().apply = std::move(apply);
}

std::vector<std::string> config_singleton::open_groups() const {
  if (const auto source = linked_source()) return source();
  lock_guard l(lock_);
  return open_groups_;
}

void config_singleton::apply_open_groups(const std::vector<std::string>& titles) {
  {
    lock_guard l(lock_);
    open_groups_ = titles;
  }
  if (const auto sink = linked_sink()) sink(titles);
}

// ----------------------------------------------------------------------------
// The settings element

void config_singleton::write_xml(std::ostream& os) const {
  // Asked before the lock: a linked panel is never called under it.
  const std::vector<std::string> groups = open_groups();
  lock_guard l(lock_);
  auto element = [&os](const char* tag, auto value, bool space_before_close) {
    os << '<' << tag << "> ";
    xml_utils::write_value(os, value);
    os << (space_before_close ? " </" : "</") << tag << "> ";
  };
  os << "<config_singleton>\n";
  element("version", 1.0f, true);
  element("zlib", zlib(), true);
  element("d_show_control", d_show_control(), true);
  element("d_send_message", d_send_message(), true);
  element("restart_on_thread_crash", restart_on_thread_crash(), true);
  element("update_ids_ref_point_precision", update_ids_ref_point_precision(), true);
  element("opti_jpeg", opti_jpeg(), false);
  element("p2p_max_wait", p2p_max_wait(), false);
  element("p2p_pool_size", p2p_pool_size(), false);
  element("p2p_convert_perf", p2p_convert_perf(), false);
  element("log_file_expiration", log_file_expiration(), true);
  element("vp_transformation_delay", vp_transformation_delay(), true);
  element("h264_max_size", h264_max_size(), true);
  element("gpu_cache_max_size", gpu_cache_max_size(), true);
  element("gpu_pbo_num_buffers", gpu_pbo_num_buffers(), true);
  element("gpu_persistent_mapped_pbo", gpu_persistent_mapped_pbo(), true);
  element("virtual_depth_sensors_enabled", virtual_depth_sensors_enabled(), true);
  element("virtual_depth_sensors_count", virtual_depth_sensors_count(), true);
  element("lidar_logging", lidar_logging(), true);
  element("debug_exceptions", debug_exceptions(), true);
  element("prompt_on_error", prompt_on_error(), true);
  element("break_on_error", break_on_error(), true);
  element("natural_sort_order", natural_sort_order(), true);
  element("yocto_enabled", yocto_enabled(), true);
  element("allow_console_output", allow_console_output(), true);
  element("stutter_fix_v1", stutter_fix_v1(), true);
  for (const auto& record : toggle_records()) {
    if (!record.saved) continue;
    const std::string tag = toggle_tag(record);
    os << " <" << tag << "> " << (toggle_state(record.id).load() ? 1 : 0) << " </" << tag << "> ";
  }
  if (!groups.empty()) {
    os << "<open_groups> ";
    for (std::size_t i = 0; i < groups.size(); ++i) os << (i ? ";" : "") << groups[i];
    os << " </open_groups> ";
  }
  os << "\n</config_singleton>\n";
}

void config_singleton::read_xml(std::istream& is) {
  std::unique_lock<std::recursive_mutex> l(lock_);
  // Sections read are opened on a linked panel once the lock is released.
  std::optional<std::vector<std::string>> groups_read;
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<config_singleton>") {
    xml_utils::restore_position(is, start);
    return;
  }

  // Reads a value of type V; on success reads and checks the closing tag and
  // hands the value to `store`. A failed extraction fails the stream (the
  // loop then ends) and stores nothing.
  auto field = [&is, &token]<class V>(const char* close, V value, auto&& store, std::uint32_t line) {
    xml_utils::extract_value(is, value);
    if (is.fail()) return;
    is >> token;
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
    store(value);
  };
  // The same for a signed count that must lie within [low, high].
  auto ranged = [&is, &token](const char* tag, const char* close, std::int64_t low, std::int64_t high, auto&& store,
                              std::uint32_t line) {
    std::int64_t value = 0;
    is >> value;
    if (is.fail()) return;
    is >> token;
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
    if (value < low || value > high) {
      report_range(tag, std::to_string(value), line);
      return;
    }
    store(static_cast<std::int32_t>(value));
  };
  auto unsigned_field = [&is, &token](const char* tag, const char* close, std::uint64_t high, auto&& store,
                                      std::uint32_t line) {
    std::uint64_t value = 0;
    bool negative = false;
    if (!extract_unsigned(is, value, negative)) return;
    is >> token;
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
    if (negative || value > high) {
      report_range(tag, negative ? std::string("negative") : std::to_string(value), line);
      return;
    }
    store(value);
  };
  // A finite double within [low, high].
  auto real = [&is, &token](const char* tag, const char* close, double low, double high, auto&& store,
                            std::uint32_t line) {
    double value = 0.0;
    xml_utils::extract_value(is, value);
    if (is.fail()) return;
    is >> token;
    xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
    if (!(value >= low && value <= high)) {
      report_range(tag, xml_utils::format_number(value), line);
      return;
    }
    store(value);
  };
  constexpr double unbounded = std::numeric_limits<double>::max();

  float version = 0.0f;
  while (!is.fail()) {
    if (token == "</config_singleton>") break;
    if (!(is >> token)) break;

    if (token == "<zlib>") {
      field(
          "</zlib>", zlib_, [this](bool v) { zlib_ = v; }, __LINE__);
    } else if (token == "<version>") {
      field(
          "</version>", 0.0f, [&version](float v) { version = v; }, __LINE__);
    } else if (token == "<d_show_control>") {
      field(
          "</d_show_control>", d_show_control_, [this](bool v) { d_show_control_ = v; }, __LINE__);
    } else if (token == "<d_send_message>") {
      field(
          "</d_send_message>", d_send_message_, [this](bool v) { d_send_message_ = v; }, __LINE__);
    } else if (token == "<d_drift>") {
      field(
          "</d_drift>", false, [](bool) {}, __LINE__);
    } else if (token == "<restart_on_thread_crash>") {
      field(
          "</restart_on_thread_crash>", restart_on_thread_crash_, [this](bool v) { set_restart_on_thread_crash(v); },
          __LINE__);
    } else if (token == "<update_ids_ref_point_precision>") {
      real(
          "update_ids_ref_point_precision", "</update_ids_ref_point_precision>", 0.0, unbounded,
          [this](double v) { update_ids_ref_point_precision_ = v; }, __LINE__);
    } else if (token == "<log_file_expiration>") {
      unsigned_field(
          "log_file_expiration", "</log_file_expiration>", max_log_file_expiration_days,
          [this](std::uint64_t v) { set_log_file_expiration(v); }, __LINE__);
    } else if (token == "<opti_jpeg>") {
      ranged(
          "opti_jpeg", "</opti_jpeg>", 0, max_opti_jpeg_threads, [this](std::int32_t v) { opti_jpeg_ = v; }, __LINE__);
    } else if (token == "<p2p_max_wait>") {
      ranged(
          "p2p_max_wait", "</p2p_max_wait>", -1, std::numeric_limits<std::int32_t>::max(),
          [this](std::int32_t v) { set_p2p_max_wait(v); }, __LINE__);
    } else if (token == "<p2p_pool_size>") {
      unsigned_field(
          "p2p_pool_size", "</p2p_pool_size>", max_p2p_pool_size, [this](std::uint64_t v) { set_p2p_pool_size(v); },
          __LINE__);
    } else if (token == "<p2p_convert_perf>") {
      real(
          "p2p_convert_perf", "</p2p_convert_perf>", 0.0, 1.0, [this](double v) { set_p2p_convert_perf(v); }, __LINE__);
    } else if (token == "<vp_transformation_delay>") {
      ranged(
          "vp_transformation_delay", "</vp_transformation_delay>", 0, max_vp_transformation_delay,
          [this](std::int32_t v) { vp_transformation_delay_ = v; }, __LINE__);
    } else if (token == "<h264_max_size>") {
      real(
          "h264_max_size", "</h264_max_size>", 0.0, max_memory_gigabytes, [this](double v) { h264_max_size_ = v; },
          __LINE__);
    } else if (token == "<gpu_cache_max_size>") {
      // The texture manager's byte limit is not touched: it takes the setting
      // when it initialises.
      real(
          "gpu_cache_max_size", "</gpu_cache_max_size>", 0.0, max_memory_gigabytes,
          [this](double v) { gpu_cache_max_size_.store(v); }, __LINE__);
    } else if (token == "<gpu_triple_buffered_pbo>") {
      field(
          "</gpu_triple_buffered_pbo>", false, [this](bool v) { gpu_pbo_num_buffers_.store(v ? 3 : 2); }, __LINE__);
    } else if (token == "<gpu_pbo_num_buffers>") {
      ranged(
          "gpu_pbo_num_buffers", "</gpu_pbo_num_buffers>", 0, max_pbo_buffers,
          [this](std::int32_t v) { set_gpu_pbo_num_buffers(v); }, __LINE__);
    } else if (token == "<gpu_persistent_mapped_pbo>") {
      field(
          "</gpu_persistent_mapped_pbo>", gpu_persistent_mapped_pbo(),
          [this](bool v) { gpu_persistent_mapped_pbo_.store(v); }, __LINE__);
    } else if (token == "<virtual_depth_sensors_enabled>") {
      field(
          "</virtual_depth_sensors_enabled>", virtual_depth_sensors_enabled(),
          [this](bool v) { virtual_depth_sensors_enabled_.store(v); }, __LINE__);
    } else if (token == "<virtual_depth_sensors_count>") {
      ranged(
          "virtual_depth_sensors_count", "</virtual_depth_sensors_count>", 0, max_virtual_depth_sensors,
          [this](std::int32_t v) { virtual_depth_sensors_count_.store(v); }, __LINE__);
    } else if (token == "<lidar_logging>") {
      field(
          "</lidar_logging>", lidar_logging(), [](bool v) { set_lidar_logging(v); }, __LINE__);
    } else if (token == "<debug_exceptions>") {
      field(
          "</debug_exceptions>", debug_exceptions(), [](bool v) { set_debug_exceptions(v); }, __LINE__);
    } else if (token == "<prompt_on_error>") {
      field(
          "</prompt_on_error>", prompt_on_error(), [](bool v) { set_prompt_on_error(v); }, __LINE__);
    } else if (token == "<break_on_error>") {
      field(
          "</break_on_error>", break_on_error(), [](bool v) { set_break_on_error(v); }, __LINE__);
    } else if (token == "<natural_sort_order>") {
      field(
          "</natural_sort_order>", natural_sort_order(), [](bool v) { set_natural_sort_order(v); }, __LINE__);
    } else if (token == "<yocto_enabled>") {
      field(
          "</yocto_enabled>", yocto_enabled(), [](bool v) { set_yocto_enabled(v); }, __LINE__);
    } else if (token == "<allow_console_output>") {
      field(
          "</allow_console_output>", allow_console_output(), [](bool v) { set_allow_console_output(v); }, __LINE__);
    } else if (token == "<stutter_fix_v1>") {
      field(
          "</stutter_fix_v1>", stutter_fix_v1(), [this](bool v) { set_stutter_fix_v1(v); }, __LINE__);
    } else if (token == "<open_groups>") {
      // The text runs to the next "<": past the bound it is passed over
      // without being kept, so a damaged element cannot make this hold the
      // rest of a large stream.
      std::string text;
      bool too_long = false;
      if (is.peek() != '<') {
        char c = 0;
        while (is.get(c)) {
          if (c == '<') {
            is.unget();
            break;
          }
          if (text.size() < max_open_groups_bytes) {
            text += c;
          } else {
            too_long = true;
          }
        }
      }
      is >> token;
      if (too_long) {
        report_range("open_groups", "of more than " + std::to_string(max_open_groups_bytes) + " characters",
                     __LINE__);
        ULRA_CHECK_CLOSE_TOKEN(token, "</open_groups>");
        continue;
      }
      trim(text);
      // Titles never start or end with blanks; trimming each one keeps a
      // saved list stable across loads.
      std::vector<std::string> titles;
      for (auto& title : string_utils::split(text, ';')) {
        trim(title);
        if (!title.empty()) titles.push_back(std::move(title));
      }
      open_groups_ = titles;
      groups_read = std::move(titles);
      ULRA_CHECK_CLOSE_TOKEN(token, "</open_groups>");
    } else {
      const auto& tags = toggle_open_tags();
      for (std::size_t i = 0; i < tags.size(); ++i) {
        if (token != tags[i]) continue;
        const auto& record = toggle_records()[i];
        bool state = toggle_state(record.id).load();
        is >> state;
        if (is.fail()) break;
        toggle_state(record.id).store(state);
        is >> token;
        const std::string tag_end = "</" + toggle_tag(record) + ">";
        ULRA_ASSERT(token == tag_end);
        break;
      }
    }
  }
  ULRA_ASSERT(token == "</config_singleton>");
  if (version < 1.0f) set_toggle(menu_cs_multicast_udp_data, true);
  // Every load hands the recycler toggle to the texture manager, once.
  copy_recycler_flag();
  l.unlock();
  if (groups_read) {
    if (const auto sink = linked_sink()) sink(*groups_read);
  }
}

}  // namespace ulra
