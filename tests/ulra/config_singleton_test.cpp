#include "ulra/config_singleton.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/threading/crash_policy.h"

namespace {

using ulra::config_singleton;

// Every test starts from a fresh object and the default toggles and outside
// settings, and leaves them so.
class config_singleton_test : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    config_singleton::link_texture_manager(nullptr, nullptr);
    reset();
  }
  static void reset() {
    config_singleton::destroy();
    for (const auto& r : config_singleton::toggle_table()) config_singleton::set_toggle(r.id, r.default_state);
    config_singleton::set_debug_exceptions(false);
    config_singleton::set_allow_console_output(true);
    config_singleton::set_natural_sort_order(true);
    config_singleton::set_lidar_logging(false);
    config_singleton::set_prompt_on_error(false);
    config_singleton::set_break_on_error(false);
    config_singleton::set_yocto_enabled(false);
  }
  static config_singleton& config() { return *config_singleton::instance(); }

  static void read(const std::string& text) {
    std::istringstream is(text);
    config().read_xml(is);
  }
};

std::vector<bool> recycler_calls;
std::vector<std::uint64_t> cache_limits;

TEST_F(config_singleton_test, toggle_ids_outside_the_table_are_reported_and_ignored) {
  ulra::test::report_capture capture;
  EXPECT_FALSE(config_singleton::get_toggle(20));
  EXPECT_FALSE(config_singleton::get_toggle(71));
  config_singleton::set_toggle(71, true);
  ASSERT_EQ(capture.messages().size(), 3u);
  for (const auto& m : capture.messages()) EXPECT_EQ(m, "id > menu_cs_begin_static && id < menu_cs_end_static");

  capture.clear();
  EXPECT_FALSE(config_singleton::get_toggle(21));
  EXPECT_TRUE(config_singleton::get_toggle(70));
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(config_singleton_test, recycler_toggle_and_cache_size_reach_the_texture_manager) {
  recycler_calls.clear();
  cache_limits.clear();
  config_singleton::link_texture_manager([](bool v) { recycler_calls.push_back(v); },
                                         [](std::uint64_t b) { cache_limits.push_back(b); });
  config_singleton::set_toggle(ulra::menu_cs_fast_quit, true);
  EXPECT_TRUE(recycler_calls.empty());
  config_singleton::set_toggle(ulra::menu_cs_tex_cache_recycler, false);
  EXPECT_EQ(recycler_calls, std::vector<bool>{false});

  // A load hands the loaded state over once, whatever else the element holds.
  recycler_calls.clear();
  std::istringstream saved(
      "<config_singleton>\n<zlib> 1 </zlib> <unknown> 5 </unknown> <Tex_Cache_Recycler> 1 </Tex_Cache_Recycler>\n"
      "</config_singleton>\n");
  config().read_xml(saved);
  EXPECT_EQ(recycler_calls, std::vector<bool>{true});

  config().set_gpu_cache_max_size(1.5);
  EXPECT_EQ(config().gpu_cache_max_size(), 1.5);
  config().set_gpu_cache_max_size(-1.0);
  EXPECT_EQ(cache_limits, (std::vector<std::uint64_t>{1610612736u, 0u}));
}

TEST_F(config_singleton_test, use_rec601_answers_codes_1_and_2_or_the_toggle) {
  EXPECT_TRUE(config_singleton::use_rec601(1));
  EXPECT_TRUE(config_singleton::use_rec601(2));
  EXPECT_FALSE(config_singleton::use_rec601(0));
  config_singleton::set_toggle(ulra::menu_cs_convert_rec601, true);
  EXPECT_TRUE(config_singleton::use_rec601(0));
}

TEST_F(config_singleton_test, recreated_object_has_default_fields_but_keeps_toggles) {
  config().set_opti_jpeg(7);
  config().set_p2p_pool_size(1);
  config_singleton::set_toggle(ulra::menu_cs_fps_stats, true);
  config_singleton::destroy();
  EXPECT_EQ(config().opti_jpeg(), 0);
  EXPECT_EQ(config().p2p_pool_size(), 33554432u);
  EXPECT_EQ(config().gpu_pbo_num_buffers(), 3);
  EXPECT_EQ(config().update_ids_ref_point_precision(), 0.3);
  EXPECT_EQ(config().st2110_frame_index(), -1);
  EXPECT_TRUE(config_singleton::get_toggle(ulra::menu_cs_fps_stats));
}

TEST_F(config_singleton_test, crash_restart_setting_reaches_the_thread_base) {
  config().set_restart_on_thread_crash(true);
  EXPECT_TRUE(ulra::threading::restart_on_thread_crash());
  read("<config_singleton>\n<restart_on_thread_crash> 0 </restart_on_thread_crash> \n</config_singleton>\n");
  EXPECT_FALSE(ulra::threading::restart_on_thread_crash());
}

TEST_F(config_singleton_test, names_compare_naturally_or_by_bytes) {
  EXPECT_TRUE(config_singleton::compare_names("clip 2", "clip 10"));
  config_singleton::set_natural_sort_order(false);
  EXPECT_FALSE(config_singleton::compare_names("clip 2", "clip 10"));
  EXPECT_TRUE(config_singleton::compare_names("ab", "abc"));
}

// --- the settings element -----------------------------------------------------

TEST_F(config_singleton_test, default_element_is_written_exactly) {
  std::ostringstream os;
  config().write_xml(os);
  const std::string text = os.str();
  EXPECT_EQ(text.rfind("<config_singleton>\n<version> 1 </version> <zlib> 0 </zlib> ", 0), 0u);
  EXPECT_NE(text.find("<update_ids_ref_point_precision> 0.3 </update_ids_ref_point_precision> "
                      "<opti_jpeg> 0</opti_jpeg> <p2p_max_wait> 60000</p2p_max_wait> "
                      "<p2p_pool_size> 33554432</p2p_pool_size> <p2p_convert_perf> 1</p2p_convert_perf> "
                      "<log_file_expiration> 30 </log_file_expiration> "),
            std::string::npos);
  EXPECT_NE(text.find(" <Multicast_UDP_data> 1 </Multicast_UDP_data> "), std::string::npos);
  EXPECT_EQ(text.find("Dev_Mode_Debug"), std::string::npos);
  EXPECT_EQ(text.find("open_groups"), std::string::npos);
  std::size_t toggles = 0;
  for (const auto& r : config_singleton::toggle_table())
    toggles += text.find("<" + config_singleton::toggle_tag(r) + ">") != std::string::npos;
  EXPECT_EQ(toggles, 41u);
  EXPECT_EQ(text.substr(text.size() - 21), "\n</config_singleton>\n");
}

TEST_F(config_singleton_test, element_round_trips_every_setting) {
  ulra::test::report_capture capture;
  auto& c = config();
  c.set_zlib(true);
  c.set_d_show_control(true);
  c.set_update_ids_ref_point_precision(0.1);
  c.set_opti_jpeg(5);
  c.set_p2p_max_wait(-1);
  c.set_p2p_pool_size(1u << 20);
  c.set_p2p_convert_perf(0.3333333333333333);
  c.set_log_file_expiration(7);
  c.set_vp_transformation_delay(4);
  c.set_h264_max_size(3.25);
  c.set_gpu_cache_max_size(0.1);
  c.set_gpu_pbo_num_buffers(5);
  c.set_gpu_persistent_mapped_pbo(false);
  c.set_virtual_depth_sensors_enabled(true);
  c.set_virtual_depth_sensors_count(9);
  c.set_stutter_fix_v1(true);
  config_singleton::set_lidar_logging(true);
  config_singleton::set_debug_exceptions(true);
  config_singleton::set_prompt_on_error(true);
  config_singleton::set_break_on_error(true);
  config_singleton::set_natural_sort_order(false);
  config_singleton::set_yocto_enabled(true);
  config_singleton::set_allow_console_output(false);
  config_singleton::set_toggle(ulra::menu_cs_multicast_udp_data, false);
  config_singleton::set_toggle(ulra::menu_cs_fast_quit, true);
  c.apply_open_groups({"3D Scene", "P2P options"});
  std::ostringstream os;
  c.write_xml(os);

  reset();
  read(os.str());
  auto& r = config();
  EXPECT_TRUE(r.zlib());
  EXPECT_TRUE(r.d_show_control());
  EXPECT_EQ(r.update_ids_ref_point_precision(), 0.1);
  EXPECT_EQ(r.opti_jpeg(), 5);
  EXPECT_EQ(r.p2p_max_wait(), -1);
  EXPECT_EQ(r.p2p_pool_size(), 1u << 20);
  EXPECT_EQ(r.p2p_convert_perf(), 0.3333333333333333);  // shortest round-trip text
  EXPECT_EQ(r.log_file_expiration(), 7u);
  EXPECT_EQ(r.vp_transformation_delay(), 4);
  EXPECT_EQ(r.h264_max_size(), 3.25);
  EXPECT_EQ(r.gpu_cache_max_size(), 0.1);
  EXPECT_EQ(r.gpu_pbo_num_buffers(), 5);
  EXPECT_FALSE(r.gpu_persistent_mapped_pbo());
  EXPECT_TRUE(r.virtual_depth_sensors_enabled());
  EXPECT_EQ(r.virtual_depth_sensors_count(), 9);
  EXPECT_TRUE(r.stutter_fix_v1());
  EXPECT_TRUE(config_singleton::lidar_logging());
  EXPECT_TRUE(config_singleton::debug_exceptions());
  EXPECT_TRUE(config_singleton::prompt_on_error());
  EXPECT_TRUE(config_singleton::break_on_error());
  EXPECT_FALSE(config_singleton::natural_sort_order());
  EXPECT_TRUE(config_singleton::yocto_enabled());
  EXPECT_FALSE(config_singleton::allow_console_output());
  EXPECT_FALSE(config_singleton::get_toggle(ulra::menu_cs_multicast_udp_data));  // version 1: kept as saved
  EXPECT_TRUE(config_singleton::get_toggle(ulra::menu_cs_fast_quit));
  EXPECT_EQ(r.open_groups(), (std::vector<std::string>{"3D Scene", "P2P options"}));
  EXPECT_TRUE(capture.expressions().empty());
}

struct read_case {
  const char* name;
  const char* body;  // between the element's tags
  bool multicast_after;
  int pbo_buffers_after;
};

TEST_F(config_singleton_test, version_and_legacy_elements) {
  const read_case cases[] = {
      {"version 1 keeps multicast off", "<version> 1 </version> <Multicast_UDP_data> 0 </Multicast_UDP_data>", false,
       3},
      {"no version turns multicast on", "<Multicast_UDP_data> 0 </Multicast_UDP_data>", true, 3},
      {"version 0.5 turns multicast on", "<version> 0.5 </version> <Multicast_UDP_data> 0 </Multicast_UDP_data>", true,
       3},
      {"one pbo buffer reads as two", "<version> 1 </version> <gpu_pbo_num_buffers> 1 </gpu_pbo_num_buffers>", true, 2},
      {"triple buffered off", "<version> 1 </version> <gpu_triple_buffered_pbo> 0 </gpu_triple_buffered_pbo>", true, 2},
      {"triple buffered on",
       "<version> 1 </version> <gpu_pbo_num_buffers> 7 </gpu_pbo_num_buffers> "
       "<gpu_triple_buffered_pbo> 1 </gpu_triple_buffered_pbo>",
       true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ulra::test::report_capture capture;
    reset();
    read(std::string("<config_singleton>\n") + c.body + "\n</config_singleton>\n");
    EXPECT_EQ(config_singleton::get_toggle(ulra::menu_cs_multicast_udp_data), c.multicast_after);
    EXPECT_EQ(config().gpu_pbo_num_buffers(), c.pbo_buffers_after);
    EXPECT_TRUE(capture.expressions().empty());
  }
}

TEST_F(config_singleton_test, tolerant_reading_of_toggles_and_unknown_elements) {
  ulra::test::report_capture capture;
  read(
      "<config_singleton>\n<version> 1 </version> <opti_jpeg> 5</opti_jpeg> <Fast_Quit> 1 </Fast_Quit> "
      "<Dev_Mode_Debug> 1 </Dev_Mode_Debug> <some_future_setting> 42 </some_future_setting> "
      "<d_drift> 1 </d_drift> <open_groups> \n 3D Scene;P2P options  \t</open_groups> \n</config_singleton>\n");
  EXPECT_EQ(config().opti_jpeg(), 5);
  EXPECT_TRUE(config_singleton::get_toggle(ulra::menu_cs_fast_quit));
  EXPECT_TRUE(config_singleton::get_toggle(ulra::menu_cs_dev_mode_debug));
  EXPECT_EQ(config().open_groups(), (std::vector<std::string>{"3D Scene", "P2P options"}));
  EXPECT_TRUE(capture.expressions().empty());
}

TEST_F(config_singleton_test, stream_not_at_the_element_is_left_untouched) {
  std::istringstream is("<other_element> 1 </other_element>");
  config().read_xml(is);
  EXPECT_EQ(is.tellg(), 0);
  EXPECT_TRUE(is.good());
  std::string word;
  is >> word;
  EXPECT_EQ(word, "<other_element>");
}

TEST_F(config_singleton_test, bad_input_is_reported_and_nothing_crashes) {
  struct bad_case {
    const char* name;
    const char* text;
    std::vector<std::string> expressions;
  };
  const bad_case cases[] = {
      {"wrong closing tag: value kept, reading goes on",
       "<config_singleton>\n<version> 1 </version> <zlib> 1 </zlub> <opti_jpeg> 3</opti_jpeg> \n</config_singleton>",
       {"token == \"</zlib>\""}},
      {"wrong toggle closing tag",
       "<config_singleton>\n<version> 1 </version> <Fast_Quit> 1 </Fast> \n</config_singleton>",
       {"token == tag_end"}},
      {"bool that is not 0 or 1 fails the stream",
       "<config_singleton>\n<version> 1 </version> <zlib> 2 </zlib> \n</config_singleton>",
       {"token == \"</config_singleton>\""}},
      {"cut off inside open_groups",
       "<config_singleton>\n<version> 1 </version> <open_groups> 3D Scene",
       {"token == \"</open_groups>\"", "token == \"</config_singleton>\""}},
      {"out-of-range counts are refused",
       "<config_singleton>\n<version> 1 </version> <gpu_pbo_num_buffers> 4000000000 </gpu_pbo_num_buffers> "
       "<opti_jpeg> -4</opti_jpeg> <p2p_pool_size> -1</p2p_pool_size> <h264_max_size> nan </h264_max_size> "
       "<virtual_depth_sensors_count> 100000 </virtual_depth_sensors_count> \n</config_singleton>",
       {"value_in_range", "value_in_range", "value_in_range", "value_in_range", "value_in_range"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    ulra::test::report_capture capture;
    read(c.text);
    EXPECT_EQ(capture.expressions(), c.expressions);
  }
  {
    // An open_groups text past its bound is refused whole, and reading goes
    // on after it.
    config().apply_open_groups({"3D Scene"});
    ulra::test::report_capture capture;
    read("<config_singleton>\n<open_groups> " + std::string(70000, 'x') + " </open_groups> <zlib> 1 </zlib>\n"
         "</config_singleton>\n");
    EXPECT_EQ(capture.summaries(),
              std::vector<std::string>{"value_in_range | config_singleton : value of more than 65536 characters of "
                                       "<open_groups> is out of range; the setting is kept."});
    EXPECT_EQ(config().open_groups(), std::vector<std::string>{"3D Scene"});
    EXPECT_TRUE(config().zlib());
    reset();
  }
  // The last case kept every previous value.
  EXPECT_EQ(config().gpu_pbo_num_buffers(), 3);
  EXPECT_EQ(config().opti_jpeg(), 0);
  EXPECT_EQ(config().p2p_pool_size(), 33554432u);
  EXPECT_EQ(config().h264_max_size(), 2.0);
  EXPECT_EQ(config().virtual_depth_sensors_count(), 4);
}

TEST_F(config_singleton_test, wrong_closing_tag_still_stores_the_value) {
  ulra::test::report_capture capture;
  read("<config_singleton>\n<version> 1 </version> <zlib> 1 </zlub> <opti_jpeg> 3</opti_jpeg> \n</config_singleton>");
  EXPECT_TRUE(config().zlib());
  EXPECT_EQ(config().opti_jpeg(), 3);
}

}  // namespace

// The data store writes and reads the settings element through the stream
// operators; they must be the element's own write and read.
TEST_F(config_singleton_test, stream_operators_write_and_read_the_settings_element) {
  config().set_zlib(true);
  std::ostringstream direct, through_operator;
  config().write_xml(direct);
  through_operator << config();
  EXPECT_EQ(through_operator.str(), direct.str());

  reset();
  ASSERT_FALSE(config().zlib());
  std::istringstream is(through_operator.str());
  is >> config();
  EXPECT_TRUE(config().zlib());
}
