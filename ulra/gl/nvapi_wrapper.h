#pragma once
// The process-wide access point to the NVIDIA driver: driver settings of the
// current global profile (the expected profile, triple buffering), the list
// of physical GPUs, GPU temperature and load sampled about once a second,
// and the frame-lock object (`gsync`).
//
// On this platform there is no NVAPI: the wrapper runs on
// `absent_nvapi_driver`, logs "nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize
// failed." once at creation, finds no GPU (both monitoring values read -1
// after the first step) and every settings call fails at its first driver
// step with its own record. The constructor taking a driver is the seam for
// tests.
//
// Threads: the settings operations run on the main thread; the monitoring
// step runs on the wrapper's timer thread, woken after a buffer swap of any
// context (GL hook 4), at most once a second; the monitoring values and the
// triple-buffering flags are atomics read from any thread. `mutex_` guards
// the GPU list and the monitoring step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/gl/nvapi_driver.h"
#include "ulra/gl/nvapi_gsync.h"
#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/threading/semaphore.h"
#include "ulra/timer.h"

namespace ulra::gl {

class nvapi_wrapper : public ulra::singleton<nvapi_wrapper>, ulra::noncopyable {
 public:
  // The driver's OpenGL triple-buffering setting (0 off, 1 on).
  static constexpr std::uint32_t triple_buffering_setting_id = 0x20FDD1F9;

  // Runs on `driver` (the absent driver when none is given).
  explicit nvapi_wrapper(std::unique_ptr<nvapi_driver> driver = nullptr);
  ~nvapi_wrapper();

  // The global profile the product expects.
  static const std::string& expected_global_profile();

  nvapi_status report_error(nvapi_status status);
  void refresh_gpu_handles();
  nvapi_status get_dword_driver_setting(std::uint32_t id, std::uint32_t& value);
  nvapi_status set_dword_driver_setting(std::uint32_t id, std::uint32_t value);
  std::string get_current_profile_str();
  std::string get_driver_version();
  bool set_global_profile(const std::string& name);
  bool check_global_profile(const std::string& expected);
  bool is_triple_buffering_enabled();
  bool set_triple_buffering(bool on);
  bool refresh_triple_buffering();
  bool triple_buffering_changed() const { return triple_buffering_current_.load() != triple_buffering_at_start_.load(); }
  std::int32_t get_max_gpu_temperature() const { return max_gpu_temperature_.load(); }
  double get_max_gpu_utilization() const { return max_gpu_utilization_.load(); }
  bool is_initialized() const { return initialized_.load(); }
  // GPU list, frame-lock cache and monitoring values, read again now.
  void refresh_all();
  std::size_t gpu_count();

  nvapi_gsync& gsync() { return *gsync_; }

 private:
  void monitoring_step();

  std::unique_ptr<nvapi_driver> driver_;
  std::recursive_mutex mutex_;
  nv_handle drs_handle_ = 0;
  std::vector<nv_handle> gpu_handles_;
  std::unique_ptr<nvapi_gsync> gsync_;
  std::atomic<bool> initialized_{false};
  std::atomic<std::int32_t> max_gpu_temperature_{0};
  std::atomic<double> max_gpu_utilization_{0.0};
  std::atomic<bool> triple_buffering_at_start_{true};
  std::atomic<bool> triple_buffering_current_{true};
  std::uint64_t hook_id_ = 0;
  ulra::threading::semaphore swap_semaphore_{0, 1};
  // Last member: its thread runs the monitoring step on the members above.
  ulra::timer timer_{1000};
};

}  // namespace ulra::gl
