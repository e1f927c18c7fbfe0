#pragma once
// The NVIDIA driver interface (NVAPI) as the frame-lock object and the driver
// wrapper use it: sync boards (GSync), driver settings (DRS profiles and
// DWORD settings), GPU lists and sensors.
//
// There is no NVAPI on this platform: `absent_nvapi_driver` is the driver the
// process uses, and it answers every call the way NVAPI answers on a machine
// without an NVIDIA driver (initialisation fails, no sync device, no GPU), so
// the callers take their own "not available" paths. Tests drive the
// present-hardware logic of `nvapi_gsync` and `nvapi_wrapper` through fakes
// of this interface.
//
// Threads: the frame-lock object calls the driver under its status mutex, the
// wrapper from the main thread and its monitoring timer; an implementation
// must accept calls from several threads.

#include <cstdint>
#include <string>
#include <vector>

namespace ulra::gl {

// NvAPI_Status values the callers tell apart.
using nvapi_status = std::int32_t;
inline constexpr nvapi_status nvapi_ok = 0;
inline constexpr nvapi_status nvapi_error = -1;
inline constexpr nvapi_status nvapi_library_not_found = -2;
inline constexpr nvapi_status nvapi_api_not_initialized = -4;
inline constexpr nvapi_status nvapi_nvidia_device_not_found = -6;
inline constexpr nvapi_status nvapi_end_enumeration = -7;
inline constexpr nvapi_status nvapi_setting_not_found = -160;

using nv_handle = std::uintptr_t;

// Structure versions handed to the driver (size in the low 16 bits, version
// in the high 16).
inline constexpr std::uint32_t nv_gsync_control_params_ver = 0x10040;
inline constexpr std::uint32_t nv_gsync_status_params_ver = 0x10020;
inline constexpr std::uint32_t nv_gsync_gpu_ver = 0x10028;
inline constexpr std::uint32_t nv_gsync_display_ver = 0x10010;

// NV_GSYNC_CONTROL_PARAMS.
struct nv_gsync_control_params {
  std::uint32_t version = 0;
  std::uint32_t polarity = 0;
  std::uint32_t video_mode = 0;
  std::uint32_t interval = 0;
  std::uint32_t source = 0;  // 0 vertical sync, 1 house sync
  bool interlace_mode = false;
  bool sync_source_is_output = false;
  std::uint32_t sync_skew = 0;
  std::uint32_t startup_delay = 0;
};

// NV_GSYNC_GPU.
struct nv_gsync_gpu {
  std::uint32_t version = 0;
  nv_handle gpu = 0;
  std::uint32_t connector = 0;
  nv_handle proxy_gpu = 0;
  bool is_synced = false;
};

// NV_GSYNC_DISPLAY; sync state 0 unsynced, 1 slave, 2 master.
struct nv_gsync_display {
  std::uint32_t version = 0;
  std::uint32_t display_id = 0;
  bool masterable = false;
  std::uint32_t sync_state = 0;
};

// NV_GSYNC_STATUS_PARAMS version 1; rates in 1/10000 Hz.
struct nv_gsync_status_params {
  std::uint32_t version = 0;
  std::uint32_t refresh_rate = 0;
  std::uint32_t rj45_io[2] = {0, 0};
  std::uint32_t rj45_ethernet[2] = {0, 0};
  std::uint32_t house_sync_incoming = 0;
  bool house_sync = false;
};

class nvapi_driver {
 public:
  virtual ~nvapi_driver() = default;

  // --- sync boards ------------------------------------------------------------
  // Fills up to `handles.size()` handles and resizes nothing; `count` gets the
  // number found.
  virtual nvapi_status gsync_enum_sync_devices(std::vector<nv_handle>& handles, std::uint32_t& count) = 0;
  virtual nvapi_status gsync_get_control_parameters(nv_handle device, nv_gsync_control_params& params) = 0;
  virtual nvapi_status gsync_set_control_parameters(nv_handle device, nv_gsync_control_params& params) = 0;
  // With null arrays only the counts are written; otherwise up to the counts
  // given are filled.
  virtual nvapi_status gsync_get_topology(nv_handle device, std::uint32_t& gpu_count, nv_gsync_gpu* gpus,
                                          std::uint32_t& display_count, nv_gsync_display* displays) = 0;
  virtual nvapi_status gsync_get_status_parameters(nv_handle device, nv_gsync_status_params& status) = 0;
  virtual nvapi_status gsync_set_sync_state_settings(std::uint32_t count, const nv_gsync_display* displays,
                                                     std::uint32_t flags) = 0;

  // --- driver settings and GPUs -------------------------------------------------
  virtual nvapi_status initialize() = 0;
  virtual std::string error_message(nvapi_status status) = 0;
  virtual nvapi_status enum_physical_gpus(std::vector<nv_handle>& gpus) = 0;  // resized to the count
  virtual nvapi_status drs_create_session(nv_handle& session) = 0;
  virtual nvapi_status drs_destroy_session(nv_handle session) = 0;
  virtual nvapi_status drs_load_settings(nv_handle session) = 0;
  virtual nvapi_status drs_save_settings(nv_handle session) = 0;
  virtual nvapi_status drs_get_current_global_profile(nv_handle session, nv_handle& profile) = 0;
  virtual nvapi_status drs_set_current_global_profile(nv_handle session, const std::string& name) = 0;
  virtual nvapi_status drs_get_profile_name(nv_handle session, nv_handle profile, std::string& name) = 0;
  virtual nvapi_status drs_get_dword_setting(nv_handle session, nv_handle profile, std::uint32_t id,
                                             std::uint32_t& value) = 0;
  virtual nvapi_status drs_set_dword_setting(nv_handle session, nv_handle profile, std::uint32_t id,
                                             std::uint32_t value) = 0;
  virtual nvapi_status driver_and_branch_version(std::uint32_t& version, std::string& branch) = 0;
  // Current temperature of every sensor of the GPU.
  virtual nvapi_status gpu_thermal_settings(nv_handle gpu, std::vector<std::int32_t>& temperatures) = 0;
  // Utilisation percentage of the graphics engine.
  virtual nvapi_status gpu_graphics_utilization(nv_handle gpu, std::uint32_t& percent) = 0;
};

// The driver of a machine without NVAPI: initialisation finds no library, the
// sync-board enumeration finds no NVIDIA device, everything else reports that
// NVAPI is not initialised.
class absent_nvapi_driver final : public nvapi_driver {
 public:
  nvapi_status gsync_enum_sync_devices(std::vector<nv_handle>&, std::uint32_t& count) override {
    count = 0;
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status gsync_get_control_parameters(nv_handle, nv_gsync_control_params&) override {
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status gsync_set_control_parameters(nv_handle, nv_gsync_control_params&) override {
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status gsync_get_topology(nv_handle, std::uint32_t&, nv_gsync_gpu*, std::uint32_t&,
                                  nv_gsync_display*) override {
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status gsync_get_status_parameters(nv_handle, nv_gsync_status_params&) override {
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status gsync_set_sync_state_settings(std::uint32_t, const nv_gsync_display*, std::uint32_t) override {
    return nvapi_nvidia_device_not_found;
  }
  nvapi_status initialize() override { return nvapi_library_not_found; }
  std::string error_message(nvapi_status status) override;
  nvapi_status enum_physical_gpus(std::vector<nv_handle>& gpus) override {
    gpus.clear();
    return nvapi_api_not_initialized;
  }
  nvapi_status drs_create_session(nv_handle&) override { return nvapi_api_not_initialized; }
  nvapi_status drs_destroy_session(nv_handle) override { return nvapi_api_not_initialized; }
  nvapi_status drs_load_settings(nv_handle) override { return nvapi_api_not_initialized; }
  nvapi_status drs_save_settings(nv_handle) override { return nvapi_api_not_initialized; }
  nvapi_status drs_get_current_global_profile(nv_handle, nv_handle&) override { return nvapi_api_not_initialized; }
  nvapi_status drs_set_current_global_profile(nv_handle, const std::string&) override {
    return nvapi_api_not_initialized;
  }
  nvapi_status drs_get_profile_name(nv_handle, nv_handle, std::string&) override { return nvapi_api_not_initialized; }
  nvapi_status drs_get_dword_setting(nv_handle, nv_handle, std::uint32_t, std::uint32_t&) override {
    return nvapi_api_not_initialized;
  }
  nvapi_status drs_set_dword_setting(nv_handle, nv_handle, std::uint32_t, std::uint32_t) override {
    return nvapi_api_not_initialized;
  }
  nvapi_status driver_and_branch_version(std::uint32_t&, std::string&) override { return nvapi_api_not_initialized; }
  nvapi_status gpu_thermal_settings(nv_handle, std::vector<std::int32_t>&) override {
    return nvapi_api_not_initialized;
  }
  nvapi_status gpu_graphics_utilization(nv_handle, std::uint32_t&) override { return nvapi_api_not_initialized; }
};

// NVAPI's name of a status ("NVAPI_NVIDIA_DEVICE_NOT_FOUND"), for the texts
// the driver would give.
std::string nvapi_status_text(nvapi_status status);

}  // namespace ulra::gl
