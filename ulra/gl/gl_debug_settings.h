#pragma once
// GL debug settings: which debug output the driver delivers, the OpenGL
// version requested for new contexts and a few diagnostic switches.
//
// One process-wide record (`debug_settings()`); the command line and the
// settings menu write it, every new context reads it. `apply` and the setters
// that run it act on the calling thread's current context.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ulra::gl {

class gl_debug_settings {
 public:
  // Bits of the source mask, in order: API, window system, shader compiler,
  // third party, application, other.
  static constexpr std::int32_t default_source_mask = 0x3f;
  // Bits of the type mask, in order: error, deprecated, undefined, portability,
  // performance, marker, push group, pop group, other.
  static constexpr std::int32_t default_type_mask = 0x13f;
  // Bits of the severity mask, in order: high, medium, low, notification.
  static constexpr std::int32_t default_severity_mask = 3;

  bool get_debug_context() const { return debug_context_.load(); }
  void set_debug_context(bool on);
  bool get_debug_output() const { return debug_output_.load(); }
  void set_debug_output(bool on);

  void set_source_bit(std::int32_t bits, bool on);
  void set_type_bit(std::int32_t bits, bool on);
  void set_severity_bit(std::int32_t bits, bool on);
  // True when every bit given is set.
  bool has_source_bits(std::int32_t bits) const { return (source_mask_.load() & bits) == bits; }
  bool has_type_bits(std::int32_t bits) const { return (type_mask_.load() & bits) == bits; }
  bool has_severity_bits(std::int32_t bits) const { return (severity_mask_.load() & bits) == bits; }
  std::int32_t source_mask() const { return source_mask_.load(); }
  std::int32_t type_mask() const { return type_mask_.load(); }
  std::int32_t severity_mask() const { return severity_mask_.load(); }

  void set_version(int major, int minor) {
    major_.store(major);
    minor_.store(minor);
  }
  int major_version() const { return major_.load(); }
  int minor_version() const { return minor_.load(); }

  bool get_use_core_paths() const { return use_core_paths_.load(); }
  void set_use_core_paths(bool on) { use_core_paths_.store(on); }
  bool get_verbose() const { return verbose_.load(); }
  void set_verbose(bool on) { verbose_.store(on); }
  bool get_use_debug_groups() const { return use_debug_groups_.load(); }
  void set_use_debug_groups(bool on) { use_debug_groups_.store(on); }
  bool get_skip_fonts() const { return skip_fonts_.load(); }
  void set_skip_fonts(bool on) { skip_fonts_.store(on); }

  // Title of the GL group of the settings panel, e.g. "OpenGL (4.6)".
  std::string label() const;

  // Applies the message filter to the current context's debug output.
  void apply() const;

 private:
  std::atomic<bool> debug_context_{false};
  std::atomic<bool> debug_output_{false};
  std::atomic<std::int32_t> source_mask_{default_source_mask};
  std::atomic<std::int32_t> type_mask_{default_type_mask};
  std::atomic<std::int32_t> severity_mask_{default_severity_mask};
  std::atomic<int> major_{4};
  std::atomic<int> minor_{6};
  std::atomic<bool> use_core_paths_{false};
  std::atomic<bool> verbose_{false};
  std::atomic<bool> use_debug_groups_{false};
  std::atomic<bool> skip_fonts_{false};
};

// The process-wide record.
gl_debug_settings& debug_settings();

}  // namespace ulra::gl
