#include "ulra/gl/nvapi_gsync.h"

#include <algorithm>
#include <chrono>

#include "ulra/config_singleton.h"
#include "ulra/gl/gl_hooks.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::gl {
namespace {
const char* const k_module = "nv_sync";
}

nvapi_gsync::nvapi_gsync(nvapi_driver& driver) : ulra::timer(0), driver_(driver) {
  device_handles_.reserve(max_devices);
  update(true);
  if (is_auto_update()) start_timer();
  hook_id_ = gl_hooks::instance()->add(4, [this](gl_hooks::gl_event) { swap_semaphore_.release(); });
}

nvapi_gsync::~nvapi_gsync() {
  stop_timer();
  gl_hooks::instance()->remove(hook_id_);
  hook_id_ = 0;
}

void nvapi_gsync::update(bool query) {
  std::lock_guard status_lock(status_mutex_);
  device_count_ = 0;
  std::fill(std::begin(devices_), std::end(devices_), device_record{});
  display_count_ = 0;
  std::fill(std::begin(displays_), std::end(displays_), display_record{});
  if (!query) return;

  device_handles_.assign(max_devices, 0);
  std::uint32_t count = 0;
  const nvapi_status status = driver_.gsync_enum_sync_devices(device_handles_, count);
  if (status == nvapi_nvidia_device_not_found) {
    device_handles_.clear();
    if (!s_not_found_reported.exchange(true))
      log_info << log_module(k_module) << "No nVidia GSync Devices found." << ulra::timing::repeat_note;
    return;
  }
  if (status != nvapi_ok) return;
  count = std::min(count, max_devices);
  device_handles_.resize(count);
  device_count_ = count;
  if (count == 0) return;

  if (const nvapi_status s = update_control_parameters(device_handles_, count); s != nvapi_ok) {
    log_warning << log_module(k_module) << "update_control_parameters  failed with error code :" << s;
    return;
  }
  if (const nvapi_status s = update_topology(device_handles_, count); s != nvapi_ok) {
    log_warning << log_module(k_module) << "update_topology  failed with error code :" << s;
    return;
  }
  if (const nvapi_status s = update_status(device_handles_[0]); s != nvapi_ok) {
    log_warning << log_module(k_module) << "update_status  failed with error code :" << s;
    return;
  }

  std::lock_guard summary_lock(summary_mutex_);
  bool synced = false;
  for (std::uint32_t d = 0; d < device_count_; ++d)
    for (std::uint32_t g = 0; g < devices_[d].gpu_count; ++g) synced = synced || devices_[d].gpus[g].is_synced;
  is_synced_ = synced;
  refresh_rate_ = static_cast<double>(status_params_.refresh_rate / 100 * 100) / 10000.0;
  has_device_ = device_count_ != 0;
  has_house_sync_ = status_params_.house_sync;
  is_external_source_ = devices_[0].control.source == 1;
  house_sync_rate_ =
      has_device_ && has_house_sync_ ? static_cast<double>(status_params_.house_sync_incoming) / 10000.0 : 0.0;
}

nvapi_status nvapi_gsync::update_control_parameters(const std::vector<nv_handle>& handles, std::uint32_t count) {
  std::lock_guard lock(status_mutex_);
  count = std::min({count, max_devices, static_cast<std::uint32_t>(handles.size())});
  for (std::uint32_t d = 0; d < count; ++d) {
    nv_gsync_control_params params;
    params.version = nv_gsync_control_params_ver;
    const nvapi_status status = driver_.gsync_get_control_parameters(handles[d], params);
    if (status != nvapi_ok) {
      log_warning << log_module(k_module) << "failed to query control parameters, error code :" << status;
      return status;
    }
    auto& control = devices_[d].control;
    control.polarity = params.polarity;
    control.video_mode = params.video_mode;
    control.interval = params.interval;
    control.source = params.source;
    if (d == 0) first_control_params_ = params;
  }
  return nvapi_ok;
}

nvapi_status nvapi_gsync::update_topology(const std::vector<nv_handle>& handles, std::uint32_t count) {
  std::lock_guard lock(status_mutex_);
  count = std::min({count, max_devices, static_cast<std::uint32_t>(handles.size())});
  if (count == 0) {
    display_count_ = 0;
    return nvapi_ok;
  }
  std::uint32_t displays = 0;
  for (std::uint32_t d = 0; d < count; ++d) {
    std::uint32_t gpu_count = 0, display_count = 0;
    nvapi_status status = driver_.gsync_get_topology(handles[d], gpu_count, nullptr, display_count, nullptr);
    std::vector<nv_gsync_gpu> gpus;
    std::vector<nv_gsync_display> listed;
    if (status == nvapi_ok) {
      gpus.resize(gpu_count);
      listed.resize(display_count);
      if (!gpus.empty()) gpus[0].version = nv_gsync_gpu_ver;
      if (!listed.empty()) listed[0].version = nv_gsync_display_ver;
      devices_[d].handle = handles[d];
      status = driver_.gsync_get_topology(handles[d], gpu_count, gpus.data(), display_count, listed.data());
    }
    if (status != nvapi_ok) {
      log_warning << log_module(k_module) << "update_topology failed getting topology, error code :" << status;
      return status;
    }
    // The driver may not report more than it was given room for.
    gpu_count = std::min(gpu_count, static_cast<std::uint32_t>(gpus.size()));
    display_count = std::min(display_count, static_cast<std::uint32_t>(listed.size()));
    devices_[d].gpu_count = std::min(gpu_count, max_gpus);
    for (std::uint32_t g = 0; g < devices_[d].gpu_count; ++g) devices_[d].gpus[g] = gpus[g];
    for (std::uint32_t i = 0; i < display_count && displays < max_displays; ++i, ++displays)
      displays_[displays] = {listed[i].display_id, listed[i].masterable, listed[i].sync_state};
  }
  display_count_ = displays;
  return nvapi_ok;
}

nvapi_status nvapi_gsync::update_status(nv_handle first) {
  std::lock_guard lock(status_mutex_);
  status_params_.version = nv_gsync_status_params_ver;
  const nvapi_status status = driver_.gsync_get_status_parameters(first, status_params_);
  if (status != nvapi_ok)
    log_warning << log_module(k_module) << "update_status failed querying status parameters, error code :" << status;
  return status;
}

bool nvapi_gsync::set_sync(bool enable, bool master) {
  std::lock_guard lock(status_mutex_);
  if (enable) {
    nv_gsync_display request[max_displays];
    request[0].version = nv_gsync_display_ver;
    bool master_chosen = false;
    for (std::uint32_t i = 0; i < display_count_; ++i) {
      request[i].display_id = displays_[i].display_id;
      if (master && !master_chosen && displays_[i].masterable) {
        request[i].sync_state = 2;
        master_chosen = true;
      } else {
        request[i].sync_state = 1;
      }
    }
    log_info << "Activating GSYNC as : " << (master_chosen ? "master" : "slave");
    const nvapi_status status = driver_.gsync_set_sync_state_settings(display_count_, request, 0);
    if (status != nvapi_ok) {
      log_warning << log_module(k_module) << "set_sync enable failed with error code :" << status;
      return false;
    }
    set_external_source(false);
  } else {
    bool synced_external = false;
    {
      std::lock_guard summary_lock(summary_mutex_);
      synced_external = is_synced_ && is_external_source_;
    }
    if (synced_external) set_external_source(false);
    nv_gsync_display request[1];
    request[0].version = nv_gsync_display_ver;
    const nvapi_status status = driver_.gsync_set_sync_state_settings(0, request, 0);
    if (status != nvapi_ok) {
      log_warning << log_module(k_module) << "set_sync disable failed with error code :" << status;
      return false;
    }
  }
  log_info << log_module(k_module) << "set_sync to new state :" << (enable ? "1" : "0");
  update(true);
  return true;
}

bool nvapi_gsync::set_external_source(bool external) {
  std::lock_guard lock(status_mutex_);
  std::vector<nv_handle> handles(max_devices, 0);
  std::uint32_t count = 0;
  const nvapi_status found = driver_.gsync_enum_sync_devices(handles, count);
  if (found == nvapi_nvidia_device_not_found) {
    log_info << log_module(k_module) << "nVidia GSync Devices not found";
    return false;
  }
  if (found != nvapi_ok || count == 0) return false;
  auto& control = devices_[0].control;
  control.source = external ? 1 : 0;
  control.version = nv_gsync_control_params_ver;
  nv_gsync_control_params params;
  params.version = control.version;
  params.polarity = control.polarity;
  params.video_mode = control.video_mode;
  params.interval = control.interval;
  params.source = control.source;
  const nvapi_status status = driver_.gsync_set_control_parameters(handles[0], params);
  if (status != nvapi_ok) {
    log_warning << log_module(k_module) << "set_external_source failed with error code :" << status
                << "- please verify sync is enabled and active before setting to external ";
    return false;
  }
  if (external)
    log_info << log_module(k_module)
             << "enabling external Genlock (BNC), please be patient it might take a few seconds (up to a minute)";
  return true;
}

void nvapi_gsync::set_auto_update(bool on) {
  {
    std::lock_guard lock(summary_mutex_);
    if (on == auto_update_) return;
    auto_update_ = on;
  }
  // Joined without the summary mutex: the timer thread's update takes it.
  if (on)
    start_timer();
  else
    stop_timer();
}

void nvapi_gsync::on_timer() {
  if (!swap_semaphore_.try_acquire_for(std::chrono::milliseconds(100))) return;
  const double now = ulra::timing::get_precise_time_s();
  if (now < next_update_time_) return;
  // The step re-reads the boards, so the summary the draw thread reads
  // follows a cable pulled or a house sync lost within a second.
  if (!config_singleton::instance()->stutter_fix_v1()) update(true);
  next_update_time_ = now + 1.0;
}

#define ULRA_GSYNC_GETTER(type, name, member) \
  type nvapi_gsync::name() {                  \
    std::lock_guard lock(summary_mutex_);     \
    return member;                            \
  }
ULRA_GSYNC_GETTER(bool, is_auto_update, auto_update_)
ULRA_GSYNC_GETTER(bool, has_device, has_device_)
ULRA_GSYNC_GETTER(bool, is_synced, is_synced_)
ULRA_GSYNC_GETTER(bool, is_external_source, is_external_source_)
ULRA_GSYNC_GETTER(bool, has_house_sync, has_house_sync_)
ULRA_GSYNC_GETTER(double, get_refresh_rate, refresh_rate_)
ULRA_GSYNC_GETTER(double, get_house_sync_rate, house_sync_rate_)
#undef ULRA_GSYNC_GETTER

std::uint32_t nvapi_gsync::device_count() {
  std::lock_guard lock(status_mutex_);
  return device_count_;
}

std::vector<nvapi_gsync::display_record> nvapi_gsync::displays() {
  std::lock_guard lock(status_mutex_);
  return {displays_, displays_ + display_count_};
}

}  // namespace ulra::gl
