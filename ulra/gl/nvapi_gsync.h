#pragma once
// The frame-lock boards (NVIDIA Quadro Sync) as the layer sees them: the sync
// devices with their GPUs, displays, control parameters and status, a summary
// that the settings panel and the draw thread read, and the switches into
// frame lock (master or slave) and to an external house-sync signal.
//
// One object lives in the NVIDIA driver wrapper (`nvapi_wrapper::gsync`);
// it reaches the boards through the wrapper's `nvapi_driver`. On this
// platform that driver finds no sync device: the first update logs "No nVidia
// GSync Devices found.", `has_device` stays false and both rates stay 0.
//
// Threads: a timer thread of its own wakes after every buffer swap of any
// context (GL hook 4) and refreshes the cache at most once a second; the main
// thread calls the setters; the draw thread reads the summary getters.
// `status_mutex_` serialises every driver call and the raw cache;
// `summary_mutex_` guards the summary. Lock order: status before summary.
// Both are recursive: `set_sync` calls `set_external_source` and `update`
// with the status mutex held.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ulra/gl/nvapi_driver.h"
#include "ulra/threading/semaphore.h"
#include "ulra/timer.h"

namespace ulra::gl {

class nvapi_gsync : public ulra::timer {
 public:
  static constexpr std::uint32_t max_devices = 4;
  static constexpr std::uint32_t max_gpus = 4;
  static constexpr std::uint32_t max_displays = 16;

  struct device_record {
    nv_handle handle = 0;
    std::uint32_t gpu_count = 0;
    nv_gsync_gpu gpus[max_gpus];
    nv_gsync_control_params control;  // polarity, video mode, interval and source only
  };
  struct display_record {
    std::uint32_t display_id = 0;
    bool masterable = false;
    std::uint32_t sync_state = 0;
  };

  // Reads the devices once, starts the timer and hooks the swaps. `driver`
  // outlives the object.
  explicit nvapi_gsync(nvapi_driver& driver);
  ~nvapi_gsync() override;

  // Clears the raw cache; with `query` re-reads devices, control parameters,
  // topology and status and recomputes the summary (left as it was when a
  // step fails).
  void update(bool query);
  nvapi_status update_control_parameters(const std::vector<nv_handle>& handles, std::uint32_t count);
  nvapi_status update_topology(const std::vector<nv_handle>& handles, std::uint32_t count);
  nvapi_status update_status(nv_handle first);
  // Puts the cached displays into frame lock (the first masterable one as
  // master when `master`, every other as slave) or takes them out.
  bool set_sync(bool enable, bool master);
  // House sync (true) or internal vertical sync on the first device.
  bool set_external_source(bool external);
  void set_auto_update(bool on);

  bool is_auto_update();
  bool has_device();
  bool is_synced();
  bool is_external_source();
  bool has_house_sync();
  double get_refresh_rate();
  double get_house_sync_rate();

  // The periodic step: waits up to 100 ms for a swap, then refreshes the
  // cache when a second has passed since the last refresh (unless the
  // setting stutter_fix_v1 is on). Called by the timer thread; tests call it
  // directly with the timer stopped.
  void on_timer();

  // The raw cache, for the settings panel and tests (status mutex held by
  // the caller's copy).
  std::uint32_t device_count();
  std::vector<display_record> displays();

  // Set once "No nVidia GSync Devices found." has been logged: the record is
  // written once per process. Tests clear it to see the record again.
  static inline std::atomic<bool> s_not_found_reported{false};

 protected:
  void execute() override { on_timer(); }

 private:
  nvapi_driver& driver_;
  std::recursive_mutex status_mutex_;
  std::recursive_mutex summary_mutex_;

  // Raw cache, cleared as one block by every update.
  std::uint32_t device_count_ = 0;
  device_record devices_[max_devices];
  std::uint32_t display_count_ = 0;
  display_record displays_[max_displays];

  nv_gsync_control_params first_control_params_;
  nv_gsync_status_params status_params_;
  std::vector<nv_handle> device_handles_;

  bool auto_update_ = true;
  bool has_device_ = false;
  bool is_synced_ = false;
  bool is_external_source_ = false;
  bool has_house_sync_ = false;
  double house_sync_rate_ = 0.0;
  double refresh_rate_ = 0.0;

  std::uint64_t hook_id_ = 0;
  ulra::threading::semaphore swap_semaphore_{0, 1};
  double next_update_time_ = 0.0;
};

}  // namespace ulra::gl
