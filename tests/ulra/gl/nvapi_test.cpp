// Frame lock and the NVIDIA driver wrapper: the absent driver of this
// platform, and the present-hardware logic driven through a fake driver.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/gl_hooks.h"
#include "ulra/gl/nvapi_gsync.h"
#include "ulra/gl/nvapi_wrapper.h"
#include "ulra/timing/clock.h"

namespace ulra::gl::test {
namespace {

// One sync board with its GPUs and displays, and a driver-settings store.
class fake_driver : public nvapi_driver {
 public:
  struct sent_request {
    std::uint32_t count;
    std::vector<nv_gsync_display> displays;
  };

  // Sync boards.
  std::uint32_t devices = 1;
  std::vector<nv_gsync_gpu> gpus = {nv_gsync_gpu{0, 11, 1, 0, true}};
  std::vector<nv_gsync_display> display_list;
  nv_gsync_control_params control{0, 1, 2, 3, 1};
  nv_gsync_status_params status{0, 599999, {0, 0}, {0, 0}, 500000, true};
  std::vector<sent_request> requests;
  std::vector<std::uint32_t> sources_set;
  std::vector<std::string> calls;
  int enumerations = 0;

  // Driver settings.
  std::string profile = "Workstation App - Dynamic Streaming";
  bool switch_sticks = true;
  std::map<std::uint32_t, std::uint32_t> settings;
  std::vector<nv_handle> gpu_list = {101, 102};
  std::map<nv_handle, std::vector<std::int32_t>> temperatures = {{101, {40, 55}}, {102, {60}}};
  std::map<nv_handle, std::uint32_t> utilization = {{101, 20}, {102, 70}};

  nvapi_status gsync_enum_sync_devices(std::vector<nv_handle>& handles, std::uint32_t& count) override {
    std::lock_guard lock(mutex_);
    ++enumerations;
    if (devices == 0) return nvapi_nvidia_device_not_found;
    count = devices;
    for (std::uint32_t i = 0; i < devices && i < handles.size(); ++i) handles[i] = 500 + i;
    return nvapi_ok;
  }
  nvapi_status gsync_get_control_parameters(nv_handle, nv_gsync_control_params& params) override {
    std::lock_guard lock(mutex_);
    params = control;
    params.version = nv_gsync_control_params_ver;
    return nvapi_ok;
  }
  nvapi_status gsync_set_control_parameters(nv_handle, nv_gsync_control_params& params) override {
    std::lock_guard lock(mutex_);
    calls.push_back("set_control");
    sources_set.push_back(params.source);
    control.source = params.source;
    return nvapi_ok;
  }
  nvapi_status gsync_get_topology(nv_handle, std::uint32_t& gpu_count, nv_gsync_gpu* out_gpus,
                                  std::uint32_t& display_count, nv_gsync_display* out_displays) override {
    std::lock_guard lock(mutex_);
    if (out_gpus)
      for (std::uint32_t i = 0; i < gpu_count && i < gpus.size(); ++i) out_gpus[i] = gpus[i];
    if (out_displays)
      for (std::uint32_t i = 0; i < display_count && i < display_list.size(); ++i) out_displays[i] = display_list[i];
    gpu_count = static_cast<std::uint32_t>(gpus.size());
    display_count = static_cast<std::uint32_t>(display_list.size());
    return nvapi_ok;
  }
  nvapi_status gsync_get_status_parameters(nv_handle, nv_gsync_status_params& out) override {
    std::lock_guard lock(mutex_);
    out = status;
    return nvapi_ok;
  }
  nvapi_status gsync_set_sync_state_settings(std::uint32_t count, const nv_gsync_display* displays,
                                             std::uint32_t) override {
    std::lock_guard lock(mutex_);
    calls.push_back("set_sync_state");
    requests.push_back({count, std::vector<nv_gsync_display>(displays, displays + count)});
    return nvapi_ok;
  }

  nvapi_status initialize() override { return nvapi_ok; }
  std::string error_message(nvapi_status s) override { return nvapi_status_text(s); }
  nvapi_status enum_physical_gpus(std::vector<nv_handle>& out) override {
    std::lock_guard lock(mutex_);
    out = gpu_list;
    return nvapi_ok;
  }
  nvapi_status drs_create_session(nv_handle& session) override {
    session = 77;
    return nvapi_ok;
  }
  nvapi_status drs_destroy_session(nv_handle) override { return nvapi_ok; }
  nvapi_status drs_load_settings(nv_handle) override { return nvapi_ok; }
  nvapi_status drs_save_settings(nv_handle) override { return nvapi_ok; }
  nvapi_status drs_get_current_global_profile(nv_handle, nv_handle& p) override {
    p = 1;
    return nvapi_ok;
  }
  nvapi_status drs_set_current_global_profile(nv_handle, const std::string& name) override {
    std::lock_guard lock(mutex_);
    if (switch_sticks) profile = name;
    return nvapi_ok;
  }
  nvapi_status drs_get_profile_name(nv_handle, nv_handle, std::string& name) override {
    std::lock_guard lock(mutex_);
    name = profile;
    return nvapi_ok;
  }
  nvapi_status drs_get_dword_setting(nv_handle, nv_handle, std::uint32_t id, std::uint32_t& value) override {
    std::lock_guard lock(mutex_);
    const auto found = settings.find(id);
    if (found == settings.end()) return nvapi_setting_not_found;
    value = found->second;
    return nvapi_ok;
  }
  nvapi_status drs_set_dword_setting(nv_handle, nv_handle, std::uint32_t id, std::uint32_t value) override {
    std::lock_guard lock(mutex_);
    settings[id] = value;
    return nvapi_ok;
  }
  nvapi_status driver_and_branch_version(std::uint32_t& version, std::string& branch) override {
    version = 53503;
    branch = "r535_00";
    return nvapi_ok;
  }
  nvapi_status gpu_thermal_settings(nv_handle gpu, std::vector<std::int32_t>& t) override {
    std::lock_guard lock(mutex_);
    t = temperatures[gpu];
    return nvapi_ok;
  }
  nvapi_status gpu_graphics_utilization(nv_handle gpu, std::uint32_t& percent) override {
    std::lock_guard lock(mutex_);
    percent = utilization[gpu];
    return nvapi_ok;
  }

 private:
  std::mutex mutex_;
};

// --- frame lock -------------------------------------------------------------------

TEST(nvapi_gsync, without_a_sync_board_reports_once_and_keeps_an_empty_summary) {
  absent_nvapi_driver driver;
  nvapi_gsync::s_not_found_reported.store(false);
  ulra::test::report_capture capture;
  nvapi_gsync gsync(driver);
  gsync.set_auto_update(false);
  gsync.update(true);
  EXPECT_EQ(capture.count("No nVidia GSync Devices found.\n(Note: This issue may have been triggered several times.)"),
            1);
  EXPECT_FALSE(gsync.has_device());
  EXPECT_FALSE(gsync.is_synced());
  EXPECT_EQ(gsync.get_refresh_rate(), 0.0);
  EXPECT_EQ(gsync.get_house_sync_rate(), 0.0);
  EXPECT_FALSE(gsync.set_external_source(true));
  EXPECT_TRUE(capture.contains("nVidia GSync Devices not found"));
  EXPECT_EQ(capture.records("nv_sync").size(), 2u);
}

class nvapi_gsync_test : public ::testing::Test {
 protected:
  nvapi_gsync_test() {
    driver_.display_list = {nv_gsync_display{0, 7, false, 0}, nv_gsync_display{0, 8, true, 0},
                            nv_gsync_display{0, 9, true, 0}};
  }
  fake_driver driver_;
};

TEST_F(nvapi_gsync_test, summarises_the_board_status) {
  nvapi_gsync gsync(driver_);
  gsync.set_auto_update(false);
  EXPECT_TRUE(gsync.has_device());
  EXPECT_TRUE(gsync.is_synced());
  EXPECT_TRUE(gsync.is_external_source());
  EXPECT_TRUE(gsync.has_house_sync());
  EXPECT_DOUBLE_EQ(gsync.get_refresh_rate(), 59.99);  // 599999 truncated to a multiple of 100
  EXPECT_DOUBLE_EQ(gsync.get_house_sync_rate(), 50.0);
  EXPECT_EQ(gsync.displays().size(), 3u);
}

TEST_F(nvapi_gsync_test, enabling_makes_the_first_masterable_display_master_and_the_others_slaves) {
  nvapi_gsync gsync(driver_);
  gsync.set_auto_update(false);
  struct case_t {
    bool master;
    std::vector<std::uint32_t> states;
    const char* role;
  };
  for (const case_t& c : {case_t{true, {1, 2, 1}, "master"}, case_t{false, {1, 1, 1}, "slave"}}) {
    driver_.requests.clear();
    driver_.sources_set.clear();
    ulra::test::report_capture capture;
    ASSERT_TRUE(gsync.set_sync(true, c.master));
    ASSERT_EQ(driver_.requests.size(), 1u);
    ASSERT_EQ(driver_.requests[0].count, 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(driver_.requests[0].displays[i].sync_state, c.states[i]) << i;
      EXPECT_EQ(driver_.requests[0].displays[i].display_id, 7 + i);
    }
    EXPECT_EQ(driver_.requests[0].displays[0].version, nv_gsync_display_ver);
    EXPECT_TRUE(capture.contains(std::string("Activating GSYNC as : ") + c.role));
    EXPECT_TRUE(capture.contains("set_sync to new state :1"));
    EXPECT_EQ(driver_.sources_set, std::vector<std::uint32_t>{0});  // back to vertical sync
    driver_.control.source = 1;
    gsync.update(true);
  }
}

TEST_F(nvapi_gsync_test, disabling_while_synced_to_house_sync_first_switches_back_to_vertical_sync) {
  nvapi_gsync gsync(driver_);
  gsync.set_auto_update(false);
  ASSERT_TRUE(gsync.is_external_source());
  driver_.calls.clear();
  ulra::test::report_capture capture;
  ASSERT_TRUE(gsync.set_sync(false, false));
  EXPECT_EQ(driver_.calls, (std::vector<std::string>{"set_control", "set_sync_state"}));
  EXPECT_EQ(driver_.requests.back().count, 0u);
  EXPECT_TRUE(capture.contains("set_sync to new state :0"));
  EXPECT_FALSE(gsync.is_external_source());  // re-read after the change
}

TEST_F(nvapi_gsync_test, the_watch_refreshes_after_a_swap_at_most_once_a_second) {
  ulra::timing::manual_clock clock(5'000'000'000);
  ulra::timing::scoped_clock_source use_clock(clock);
  nvapi_gsync gsync(driver_);
  gsync.set_auto_update(false);
  const int start = driver_.enumerations;

  gl_hooks::instance()->trigger(4);
  gsync.on_timer();
  EXPECT_EQ(driver_.enumerations, start + 1);

  clock.advance_ms(900);
  gl_hooks::instance()->trigger(4);
  gl_hooks::instance()->trigger(4);  // swaps fold into one wake-up
  gsync.on_timer();
  EXPECT_EQ(driver_.enumerations, start + 1);

  clock.advance_ms(100);
  gl_hooks::instance()->trigger(4);
  gsync.on_timer();
  EXPECT_EQ(driver_.enumerations, start + 2);

  auto stutter = ulra::test::scoped_setting([] { return config_singleton::instance()->stutter_fix_v1(); },
                                            [](bool v) { config_singleton::instance()->set_stutter_fix_v1(v); }, true);
  clock.advance_ms(1000);
  gl_hooks::instance()->trigger(4);
  gsync.on_timer();
  EXPECT_EQ(driver_.enumerations, start + 2);
}

// --- driver wrapper ----------------------------------------------------------------

TEST(nvapi_wrapper, without_nvapi_reports_absence_and_monitoring_reads_minus_one) {
  ulra::test::report_capture capture;
  nvapi_wrapper wrapper;
  EXPECT_FALSE(wrapper.is_initialized());
  EXPECT_TRUE(capture.contains("nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed."));
  EXPECT_TRUE(capture.contains("nvapi_wrapper::refresh_gpu_handles() - NvAPI_EnumPhysicalGPUs() failed."));
  wrapper.refresh_all();
  EXPECT_EQ(wrapper.get_max_gpu_temperature(), -1);
  EXPECT_EQ(wrapper.get_max_gpu_utilization(), -1.0);
  EXPECT_FALSE(wrapper.gsync().has_device());

  capture.clear();
  EXPECT_FALSE(wrapper.check_global_profile(nvapi_wrapper::expected_global_profile()));
  EXPECT_TRUE(capture.contains("nvapi_wrapper::get_current_profile_str : NvAPI_DRS_LoadSettings failed."));
  EXPECT_TRUE(capture.contains("nvapi_wrapper::set_global_profile() failed."));
  EXPECT_FALSE(wrapper.set_triple_buffering(true));
  EXPECT_EQ(wrapper.get_driver_version(), "");
  std::uint32_t value = 0;
  EXPECT_NE(wrapper.get_dword_driver_setting(1, value), nvapi_ok);
  EXPECT_TRUE(capture.contains("nvapi_wrapper - error : NVAPI_API_NOT_INITIALIZED"));
}

TEST(nvapi_wrapper, checks_and_switches_the_global_profile) {
  const std::string expected = nvapi_wrapper::expected_global_profile();
  struct case_t {
    std::string current;
    bool sticks;
    bool result;
    std::string using_text;
    int using_level;
  };
  const case_t cases[] = {
      {expected, true, true, "Using NVIDIA profile '" + expected + "'.", log_level_info},
      {"Base Profile", true, true, "Using NVIDIA profile '" + expected + "'.", log_level_info},
      {"Base Profile", false, false, "Using NVIDIA profile 'Base Profile'.", log_level_warning},
  };
  for (const auto& c : cases) {
    auto driver = std::make_unique<fake_driver>();
    driver->profile = c.current;
    driver->switch_sticks = c.sticks;
    nvapi_wrapper wrapper(std::move(driver));
    ulra::test::report_capture capture;
    EXPECT_EQ(wrapper.check_global_profile(expected), c.result) << c.current;
    const auto records = capture.records("nvapi");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().text, c.using_text);
    EXPECT_EQ(records.back().level, c.using_level);
    EXPECT_EQ(capture.contains("Wrong NVIDIA profile 'Base Profile'. Overriding..."), c.current != expected);
  }
}

TEST(nvapi_wrapper, triple_buffering_changes_are_seen_until_refreshed_and_missing_settings_are_silent) {
  auto driver = std::make_unique<fake_driver>();
  nvapi_wrapper wrapper(std::move(driver));
  ulra::test::report_capture capture;
  std::uint32_t value = 0;
  EXPECT_EQ(wrapper.get_dword_driver_setting(nvapi_wrapper::triple_buffering_setting_id, value),
            nvapi_setting_not_found);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(wrapper.triple_buffering_changed());
  EXPECT_TRUE(wrapper.set_triple_buffering(true));
  EXPECT_TRUE(wrapper.is_triple_buffering_enabled());
  EXPECT_TRUE(wrapper.triple_buffering_changed());
  EXPECT_FALSE(wrapper.refresh_triple_buffering());  // the start-up value it replaced
  EXPECT_FALSE(wrapper.triple_buffering_changed());
  EXPECT_EQ(wrapper.get_driver_version(), "r535_00 - 53503");
}

TEST(nvapi_wrapper, monitoring_takes_the_hottest_sensor_and_the_busiest_gpu) {
  nvapi_wrapper wrapper(std::make_unique<fake_driver>());
  EXPECT_EQ(wrapper.gpu_count(), 2u);
  wrapper.refresh_all();
  EXPECT_EQ(wrapper.get_max_gpu_temperature(), 60);
  EXPECT_EQ(wrapper.get_max_gpu_utilization(), 70.0);
}

}  // namespace
}  // namespace ulra::gl::test
