#include "ulra/gl/nvapi_wrapper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "ulra/gl/gl_hooks.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

const char* const k_module = "nvapi";

// Names handed to the driver are at most 2048 wide characters with the
// terminator; a longer one is sent empty.
constexpr std::size_t k_max_name = 2048;

}  // namespace

std::string nvapi_status_text(nvapi_status status) {
  switch (status) {
    case nvapi_ok: return "NVAPI_OK";
    case nvapi_error: return "NVAPI_ERROR";
    case nvapi_library_not_found: return "NVAPI_LIBRARY_NOT_FOUND";
    case nvapi_api_not_initialized: return "NVAPI_API_NOT_INITIALIZED";
    case nvapi_nvidia_device_not_found: return "NVAPI_NVIDIA_DEVICE_NOT_FOUND";
    case nvapi_end_enumeration: return "NVAPI_END_ENUMERATION";
    case nvapi_setting_not_found: return "NVAPI_SETTING_NOT_FOUND";
    default: return "NVAPI error " + std::to_string(status);
  }
}

std::string absent_nvapi_driver::error_message(nvapi_status status) { return nvapi_status_text(status); }

nvapi_wrapper::nvapi_wrapper(std::unique_ptr<nvapi_driver> driver)
    : driver_(driver ? std::move(driver) : std::make_unique<absent_nvapi_driver>()) {
  gsync_ = std::make_unique<nvapi_gsync>(*driver_);
  if (driver_->initialize() != nvapi_ok) {
    log_error << log_module(k_module) << "nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.";
  } else if (driver_->drs_create_session(drs_handle_) != nvapi_ok) {
    log_error << log_module(k_module) << "nvapi_wrapper::nvapi_wrapper : NvAPI_DRS_CreateSession failed.";
  } else {
    initialized_.store(true);
  }
  refresh_gpu_handles();
  std::uint32_t value = 0;
  const bool triple = get_dword_driver_setting(triple_buffering_setting_id, value) == nvapi_ok && value == 1;
  triple_buffering_at_start_.store(triple);
  triple_buffering_current_.store(triple);
  hook_id_ = gl_hooks::instance()->add(4, [this](gl_hooks::gl_event) { swap_semaphore_.release(); });
  timer_.callback = [this] {
    if (swap_semaphore_.try_acquire_for(std::chrono::milliseconds(100))) monitoring_step();
  };
  timer_.start_timer();
}

nvapi_wrapper::~nvapi_wrapper() {
  timer_.stop_timer();
  gl_hooks::instance()->remove(hook_id_);
  if (driver_->drs_destroy_session(drs_handle_) != nvapi_ok && initialized_.load())
    log_warning << log_module(k_module) << "nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.";
  drs_handle_ = 0;
  gsync_.reset();
}

const std::string& nvapi_wrapper::expected_global_profile() {
  static const std::string name = "Workstation App - Dynamic Streaming";
  return name;
}

nvapi_status nvapi_wrapper::report_error(nvapi_status status) {
  if (status != nvapi_ok)
    log_warning << log_module(k_module) << "nvapi_wrapper - error : " << driver_->error_message(status).substr(0, 63);
  return status;
}

void nvapi_wrapper::refresh_gpu_handles() {
  std::lock_guard lock(mutex_);
  gpu_handles_.assign(64, 0);
  const nvapi_status status = driver_->enum_physical_gpus(gpu_handles_);
  if (status != nvapi_ok) {
    log_error << log_module(k_module) << "nvapi_wrapper::refresh_gpu_handles() - NvAPI_EnumPhysicalGPUs() failed.";
    log_error << log_module(k_module) << driver_->error_message(status).substr(0, 63);
    gpu_handles_.clear();
    return;
  }
  if (gpu_handles_.size() > 64) gpu_handles_.resize(64);
  log_info << log_module(k_module) << "nvapi_wrapper::refresh_gpu_handles() - Found " << gpu_handles_.size()
           << " NVIDIA GPUs.";
}

std::size_t nvapi_wrapper::gpu_count() {
  std::lock_guard lock(mutex_);
  return gpu_handles_.size();
}

nvapi_status nvapi_wrapper::get_dword_driver_setting(std::uint32_t id, std::uint32_t& value) {
  nvapi_status status = driver_->drs_load_settings(drs_handle_);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_LoadSettings failed.";
    return report_error(status);
  }
  nv_handle profile = 0;
  status = driver_->drs_get_current_global_profile(drs_handle_, profile);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module)
                << "nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.";
    return report_error(status);
  }
  std::uint32_t read = 0;
  status = driver_->drs_get_dword_setting(drs_handle_, profile, id, read);
  if (status == nvapi_ok) {
    value = read;
    return nvapi_ok;
  }
  if (status == nvapi_setting_not_found) return status;
  log_warning << log_module(k_module) << "nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetSetting failed.";
  return report_error(status);
}

nvapi_status nvapi_wrapper::set_dword_driver_setting(std::uint32_t id, std::uint32_t value) {
  nvapi_status status = driver_->drs_load_settings(drs_handle_);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_dword_driver_setting : NvAPI_DRS_LoadSettings failed.";
    return status;
  }
  nv_handle profile = 0;
  status = driver_->drs_get_current_global_profile(drs_handle_, profile);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module)
                << "nvapi_wrapper::set_dword_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.";
    return status;
  }
  status = driver_->drs_set_dword_setting(drs_handle_, profile, id, value);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_dword_driver_setting : NvAPI_DRS_SetSetting failed.";
    return status;
  }
  status = driver_->drs_save_settings(drs_handle_);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_dword_driver_setting : NvAPI_DRS_SaveSettings failed.";
    return status;
  }
  if (id == triple_buffering_setting_id) triple_buffering_current_.store(is_triple_buffering_enabled());
  return nvapi_ok;
}

std::string nvapi_wrapper::get_current_profile_str() {
  if (driver_->drs_load_settings(drs_handle_) != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::get_current_profile_str : NvAPI_DRS_LoadSettings failed.";
    return {};
  }
  nv_handle profile = 0;
  if (driver_->drs_get_current_global_profile(drs_handle_, profile) != nvapi_ok) return {};
  std::string name;
  const nvapi_status status = driver_->drs_get_profile_name(drs_handle_, profile, name);
  if (status == nvapi_ok) return name;
  if (status != nvapi_end_enumeration)
    log_warning << log_module(k_module) << "nvapi_wrapper::get_current_profile_str : NvAPI_DRS_EnumProfiles failed.";
  return {};
}

std::string nvapi_wrapper::get_driver_version() {
  std::uint32_t version = 0;
  std::string branch;
  if (driver_->driver_and_branch_version(version, branch) != nvapi_ok) {
    log_warning << log_module(k_module)
                << "nvapi_wrapper::get_driver_version : NvAPI_SYS_GetDriverAndBranchVersion failed.";
    return {};
  }
  return branch + " - " + std::to_string(version);
}

bool nvapi_wrapper::set_global_profile(const std::string& name) {
  if (driver_->drs_load_settings(drs_handle_) != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_global_profile : NvAPI_DRS_LoadSettings failed.";
    return false;
  }
  const std::string sent = name.size() < k_max_name ? name : std::string();
  if (driver_->drs_set_current_global_profile(drs_handle_, sent) != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_global_profile : NvAPI_DRS_SetCurrentGlobalProfile failed ("
                << name << ")";
    return false;
  }
  if (driver_->drs_save_settings(drs_handle_) != nvapi_ok) {
    log_warning << log_module(k_module) << "nvapi_wrapper::set_global_profile : NvAPI_DRS_SaveSettings failed.";
    return false;
  }
  triple_buffering_current_.store(is_triple_buffering_enabled());
  return true;
}

bool nvapi_wrapper::check_global_profile(const std::string& expected) {
  bool result = true;
  const std::string current = get_current_profile_str();
  if (current != expected) {
    log_warning << log_module(k_module) << "Wrong NVIDIA profile '" << current << "'. Overriding...";
    if (!set_global_profile(expected)) {
      log_error << log_module(k_module) << "nvapi_wrapper::set_global_profile() failed.";
      result = false;
    }
  }
  const std::string now = get_current_profile_str();
  const std::string text = "Using NVIDIA profile '" + now + "'.";
  if (now != expected) {
    log_warning << log_module(k_module) << text;
    return false;
  }
  log_info << log_module(k_module) << text;
  return result;
}

bool nvapi_wrapper::is_triple_buffering_enabled() {
  std::uint32_t value = 0;
  return get_dword_driver_setting(triple_buffering_setting_id, value) == nvapi_ok && value == 1;
}

bool nvapi_wrapper::set_triple_buffering(bool on) {
  return set_dword_driver_setting(triple_buffering_setting_id, on ? 1 : 0) == nvapi_ok;
}

bool nvapi_wrapper::refresh_triple_buffering() {
  const bool now = is_triple_buffering_enabled();
  triple_buffering_current_.store(now);
  return triple_buffering_at_start_.exchange(now);
}

void nvapi_wrapper::refresh_all() {
  refresh_gpu_handles();
  gsync_->update(true);
  monitoring_step();
}

void nvapi_wrapper::monitoring_step() {
  std::lock_guard lock(mutex_);
  const bool usable = initialized_.load() && !gpu_handles_.empty();
  std::int32_t temperature = -1;
  double utilization = -1.0;
  if (usable) {
    utilization = 0.0;
    for (nv_handle gpu : gpu_handles_) {
      std::vector<std::int32_t> sensors;
      if (driver_->gpu_thermal_settings(gpu, sensors) == nvapi_ok)
        for (std::int32_t t : sensors) temperature = std::max(temperature, t);
      std::uint32_t percent = 0;
      if (driver_->gpu_graphics_utilization(gpu, percent) == nvapi_ok)
        utilization = std::max(utilization, static_cast<double>(percent));
    }
  }
  max_gpu_temperature_.store(temperature);
  max_gpu_utilization_.store(utilization);
}

}  // namespace ulra::gl
