#include "ulra/gl/ui/tolvi/advanced_options_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "tolvi_fixture.h"
#include "ulra/config_singleton.h"
#include "ulra/directory_manager.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/program.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/system/crash_report.h"

namespace ulra::tolvi::test {
namespace {

constexpr std::int32_t base = advanced_options_panel::product_base_id;

class advanced_options_panel_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    // Every event of the panel's range goes to the panel, as the
    // application's dispatcher does.
    root()->set_event_callback([this](const event& e) {
      if (panel && e.id >= base && e.id <= base + advanced_options_panel::last_offset) panel->tolvi_callback(e);
    });
  }
  void TearDown() override {
    panel.reset();
    config().apply_open_groups({});
    tolvi_test::TearDown();
  }

  static config_singleton& config() { return *config_singleton::instance(); }
  void build(log_manager& logs = *log_manager::instance()) {
    panel = std::make_unique<advanced_options_panel>(config(), *root(), logs);
    panel->build_tolvi(base);
  }
  item* control(std::int32_t offset) const { return panel->get_window()->find_item(base + offset); }
  toggle* toggle_at(std::int32_t offset) const { return dynamic_cast<toggle*>(control(offset)); }
  slider* slider_at(std::int32_t offset) const { return dynamic_cast<slider*>(control(offset)); }
  container* section(const std::string& title) const {
    for (item* it : panel->get_window()->collect_items(static_cast<std::int32_t>(item_type::widget)))
      if (it->get_label() == title && it != panel->get_window()) return static_cast<container*>(it);
    return nullptr;
  }
  std::vector<std::string> child_labels(const container& c) const {
    std::vector<std::string> labels;
    for (item* it : c.get_items()) labels.push_back(it->get_label());
    return labels;
  }
  static event toggle_event(std::int32_t offset, bool value) {
    event e(static_cast<std::int32_t>(item_type::toggle), base + offset, value);
    e.set_kind(event_kind::value_changed);
    return e;
  }
  static event slider_event(std::int32_t offset, double value, bool final_step = true) {
    event e(static_cast<std::int32_t>(item_type::slider), base + offset, value);
    e.set_kind(event_kind::value_changed);
    e.need_remote_update = final_step;
    return e;
  }

  std::unique_ptr<advanced_options_panel> panel;
};

TEST_F(advanced_options_panel_test, builds_the_hidden_window_with_collapsed_sections_in_order) {
  ulra::test::report_capture reports;
  build();
  widget* window = panel->get_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_id(), base + 1);
  EXPECT_EQ(window->get_label(), "Advanced Options");
  EXPECT_FALSE(window->is_visible());
  EXPECT_FALSE(window->is_fixed());
  EXPECT_EQ(root()->get_top_containers(), std::vector<container*>{window});
  EXPECT_EQ(child_labels(*window), (std::vector<std::string>{"3D Scene", "KELD", "Timeline", "Media", "I/O",
                                                             "Networking", "System", "(Developer)", "(Deprecated)"}));
  for (const char* title : {"3D Scene", "Media", "P2P options", "(Developer)", "OpenGL (4.6)", "Source", "Type",
                            "Severity", "(Deprecated)"}) {
    container* s = section(title);
    ASSERT_NE(s, nullptr) << title;
    EXPECT_TRUE(s->is_collapsed()) << title;
    EXPECT_TRUE(s->is_minimizable()) << title;
    EXPECT_EQ(s->get_id(), invalid_id) << title;
  }
  EXPECT_EQ(section("P2P options")->get_parent(), section("Media"));
  EXPECT_EQ(section("OpenGL (4.6)")->get_parent(), section("(Developer)"));
  EXPECT_EQ(section("Severity")->get_parent(), section("OpenGL (4.6)"));
  EXPECT_TRUE(reports.asserts().empty());
}

TEST_F(advanced_options_panel_test, controls_carry_their_ids_labels_ranges_widths_and_tooltips) {
  build();
  struct row {
    std::int32_t offset;
    item_type type;
    const char* label;
    const char* section;
    double min = 0, max = 0;        // sliders only
    const char* tooltip = nullptr;  // null: the label
  };
  const row rows[] = {
      {5, item_type::toggle, "Zlib Compression", "Networking"},
      {55, item_type::toggle, "Use Legacy P2P", "Networking"},
      {40, item_type::toggle, "Measurement mode", "3D Scene"},
      {148, item_type::slider, "H264 Decoder Max Size (GB)", "Media", 0, 16},
      {109, item_type::slider, "IO pool size (MB)", "P2P options", 8, 512,
       "Size of the IO pool in MB. It is pointless to go above 50."},
      {108, item_type::slider, "Max wait (ms)", "P2P options", -1, 200000,
       "Time after which an operation is considered as having failed. Increasing this value will give the system "
       "more time to complete."},
      {106, item_type::slider, "Log File Expiry (days)", "System", 0, 365},
      {153, item_type::toggle, "Natural Sort Order", "System", 0, 0, "Uses natural sort everywhere possible."},
      {150, item_type::slider, "Virtual Depth Sensors Count", "(Developer)", 0, 8},
      {113, item_type::toggle, "Use Core Paths", "OpenGL (4.6)", 0, 0,
       "Activates modern OpenGL paths requiring Core profile."},
      {114, item_type::combo, "Default Shader Lang", "OpenGL (4.6)"},
      {119, item_type::toggle, "Window System", "Source"},
      {132, item_type::toggle, "Other", "Type"},
      {136, item_type::toggle, "Notification", "Severity"},
      {137, item_type::button, "Trigger OpenGL error", "OpenGL (4.6)"},
      {140, item_type::slider, "SDF filter size", "OpenGL (4.6)", 0, 100},
      {144, item_type::slider, "GPU PBO num buffers", "OpenGL (4.6)", 0, 10,
       "GPU number of buffers used for PBO transfers."},
      {155, item_type::toggle, "Allow Console Output", "(Developer)", 0, 0,
       "Allow outputing messages to the Console window.\nDisabling this might help avoid stutters in high "
       "frame-rate scenarios."},
      {157, item_type::button, "NVAPI Full Refresh", "(Developer)", 0, 0,
       "Refreshes all internal NVAPI states manually"},
      {154, item_type::toggle, "Yocto Support", "(Deprecated)", 0, 0,
       "Re-enables support for deprecated Yocto light sensors."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    item* c = control(r.offset);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_type(), static_cast<std::int32_t>(r.type));
    if (r.type == item_type::combo) {
      // The language row's combo shows the language in force and keeps its
      // own size.
      EXPECT_EQ(c->get_tooltip(), r.label);
      EXPECT_EQ(static_cast<combo*>(c)->selected_value(), static_cast<std::int32_t>(gl::get_default_shader_lang()));
      continue;
    }
    EXPECT_EQ(c->get_label(), r.label);
    EXPECT_EQ(c->get_parent()->get_label(), r.section);
    const bool nested = c->get_parent()->get_parent() != panel->get_window();
    EXPECT_EQ(c->get_width(), nested ? 160 : 170);
    EXPECT_EQ(c->get_tooltip(), r.tooltip ? r.tooltip : r.label);
    if (r.type == item_type::slider) {
      EXPECT_EQ(slider_at(r.offset)->get_min(), r.min);
      EXPECT_EQ(slider_at(r.offset)->get_max(), r.max);
    }
  }
  for (std::int32_t reserved : {112, 142, 147}) EXPECT_EQ(control(reserved), nullptr) << reserved;
}

TEST_F(advanced_options_panel_test, system_gets_the_unlisted_toggles_and_one_warning) {
  ulra::test::report_capture reports;
  build();
  container* system = section("System");
  std::vector<std::int32_t> tail;
  for (std::int32_t i = system->get_item_count() - 10; i < system->get_item_count(); ++i)
    tail.push_back(system->get_item(i)->get_id() - base);
  EXPECT_EQ(tail, (std::vector<std::int32_t>{61, 62, 63, 64, 65, 66, 67, 68, 69, 70}));
  for (std::int32_t id = 21; id <= 70; ++id) EXPECT_EQ(panel->get_window()->find_items(base + id).size(), 1u) << id;
  ASSERT_EQ(reports.records().size(), 1u);
  EXPECT_EQ(reports.records()[0],
            (ulra::test::captured_record{log_level_warning, "", "Added 10 ConfigSingleton items."}));

  // A rebuild replaces the window and uses the same ids.
  widget* first = panel->get_window();
  section("Media")->expand();
  panel->build_tolvi(base);
  EXPECT_NE(panel->get_window(), first);
  EXPECT_EQ(root()->get_top_containers(), std::vector<container*>{panel->get_window()});
  EXPECT_EQ(control(5)->get_label(), "Zlib Compression");
  EXPECT_TRUE(panel->open_groups().empty());
}

TEST_F(advanced_options_panel_test, a_repeated_control_id_is_reported_and_the_control_added) {
  build();
  ulra::test::report_capture reports;
  auto* twin = new toggle("Twin", base + 5, false);
  panel->add_control(panel->get_window(), 0, twin);
  ASSERT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(reports.asserts()[0].expression, "used_ids.find( item->id() ) == used_ids.end()");
  EXPECT_EQ(twin->get_parent(), panel->get_window());
  EXPECT_EQ(twin->get_width(), 170);
}

TEST_F(advanced_options_panel_test, update_shows_the_current_settings) {
  build();
  auto& c = config();
  const auto pool = c.p2p_pool_size();
  const auto perf = c.p2p_convert_perf();
  const auto zlib = c.zlib();
  const auto days = c.log_file_expiration();
  const auto count = c.virtual_depth_sensors_count();
  const bool toggle_62 = config_singleton::get_toggle(62);
  ulra::test::scoped_restore put_back([&] {
    c.set_p2p_pool_size(pool);
    c.set_p2p_convert_perf(perf);
    c.set_zlib(zlib);
    c.set_log_file_expiration(days);
    c.set_virtual_depth_sensors_count(count);
    config_singleton::set_toggle(62, toggle_62);
  });
  c.set_p2p_pool_size(33554432);
  c.set_p2p_convert_perf(0.25);
  c.set_zlib(!zlib);
  c.set_log_file_expiration(12);
  c.set_virtual_depth_sensors_count(7);
  config_singleton::set_toggle(62, !toggle_62);
  panel->update_tolvi();
  EXPECT_EQ(slider_at(109)->value(), 32);
  EXPECT_EQ(slider_at(110)->value(), 25);
  EXPECT_EQ(toggle_at(5)->get_state(), !zlib);
  EXPECT_EQ(slider_at(106)->value(), 12);
  EXPECT_EQ(slider_at(150)->value(), 7);
  EXPECT_EQ(toggle_at(62)->get_state(), !toggle_62);

  // Not refreshed: the SDF filter size.
  root()->set_sdf_filter_size(40);
  panel->update_tolvi();
  EXPECT_NE(slider_at(140)->value(), 40);
}

TEST_F(advanced_options_panel_test, events_change_the_settings_and_answer_whether_they_belong_to_the_panel) {
  build();
  auto& c = config();
  auto& gl_settings = gl::debug_settings();
  const auto pool = c.p2p_pool_size();
  const auto perf = c.p2p_convert_perf();
  const auto buffers = c.gpu_pbo_num_buffers();
  const auto wait = c.p2p_max_wait();
  const auto delay = c.vp_transformation_delay();
  const bool toggle_60 = config_singleton::get_toggle(60);
  const bool d_show = c.d_show_control();
  const auto type_mask = gl_settings.type_mask();
  ulra::test::scoped_restore put_back([&] {
    c.set_p2p_pool_size(pool);
    c.set_p2p_convert_perf(perf);
    c.set_gpu_pbo_num_buffers(buffers);
    c.set_p2p_max_wait(wait);
    c.set_vp_transformation_delay(delay);
    config_singleton::set_toggle(60, toggle_60);
    c.set_d_show_control(d_show);
    gl_settings.set_type_bit(0x1ff, false);
    gl_settings.set_type_bit(type_mask, true);
  });

  EXPECT_TRUE(panel->tolvi_callback(slider_event(109, 64)));
  EXPECT_EQ(c.p2p_pool_size(), 67108864u);
  EXPECT_TRUE(panel->tolvi_callback(slider_event(110, 25)));
  EXPECT_EQ(c.p2p_convert_perf(), 0.25);
  EXPECT_TRUE(panel->tolvi_callback(slider_event(144, 1)));
  EXPECT_EQ(c.gpu_pbo_num_buffers(), 2);
  EXPECT_TRUE(panel->tolvi_callback(slider_event(108, -1.9)));
  EXPECT_EQ(c.p2p_max_wait(), -1);
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(60, !toggle_60)));
  EXPECT_EQ(config_singleton::get_toggle(60), !toggle_60);
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(7, !d_show)));
  EXPECT_EQ(c.d_show_control(), !d_show);
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(125, !gl_settings.has_type_bits(2))));
  EXPECT_NE(gl_settings.type_mask(), type_mask);

  // Reserved ids are answered; others are not, and change nothing.
  for (std::int32_t offset : {112, 142, 147}) EXPECT_TRUE(panel->tolvi_callback(slider_event(offset, 1))) << offset;
  EXPECT_FALSE(panel->tolvi_callback(slider_event(200, 5)));
  EXPECT_FALSE(panel->tolvi_callback(slider_event(-3, 5)));

  // A value no integer holds (a hostile peer or cue) is reported and
  // refused.
  ulra::test::report_capture reports;
  EXPECT_TRUE(panel->tolvi_callback(slider_event(107, std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(panel->tolvi_callback(slider_event(109, -4)));
  EXPECT_EQ(reports.asserts().size(), 2u);
  EXPECT_EQ(c.vp_transformation_delay(), delay);
  EXPECT_EQ(c.p2p_pool_size(), 67108864u);
}

TEST_F(advanced_options_panel_test, the_language_combo_sets_the_default_shader_language) {
  build();
  const gl::shader_lang language = gl::get_default_shader_lang();
  ulra::test::scoped_restore put_back([language] { gl::set_default_shader_lang(language); });
  event choice(static_cast<std::int32_t>(item_type::combo), base + 114, std::int32_t{1});
  choice.set_kind(event_kind::selection_changed);
  EXPECT_TRUE(panel->tolvi_callback(choice));
  EXPECT_EQ(gl::get_default_shader_lang(), gl::shader_lang::cg);
  // An unknown language is the GL layer's to report.
  ulra::test::report_capture reports;
  choice.i_value = 9;
  EXPECT_TRUE(panel->tolvi_callback(choice));
  EXPECT_EQ(gl::get_default_shader_lang(), gl::shader_lang::glsl);
  EXPECT_EQ(reports.asserts().size(), 1u);
}

TEST_F(advanced_options_panel_test, profiler_toggle_switches_the_repository_before_storing) {
  build();
  auto& profiler = monitoring::profiler_repository::instance();
  const bool was_v2 = profiler.uses_repository_v2();
  const bool toggle_46 = config_singleton::get_toggle(46);
  ulra::test::scoped_restore put_back([&] {
    was_v2 ? profiler.use_repository_v2() : profiler.use_repository_v1();
    config_singleton::set_toggle(46, toggle_46);
  });
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(46, true)));
  EXPECT_TRUE(profiler.uses_repository_v2());
  EXPECT_TRUE(config_singleton::get_toggle(46));
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(46, false)));
  EXPECT_FALSE(profiler.uses_repository_v2());
}

TEST_F(advanced_options_panel_test, debug_exceptions_with_all_modifiers_writes_a_report_instead) {
  build();
  ulra::test::temp_folder dumps;
  auto folder = ulra::test::scoped_setting(system::get_dumps_folder, system::set_dumps_folder, dumps.path().string());
  const bool flag = config_singleton::debug_exceptions();
  event e = toggle_event(152, !flag);
  e.key_modifiers_state = {true, true, true};
  EXPECT_TRUE(panel->tolvi_callback(e));
  EXPECT_EQ(config_singleton::debug_exceptions(), flag);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dumps.path()), std::filesystem::directory_iterator()), 1);

  // A report that cannot be written is said, not passed over.
  const std::string missing = (dumps / "missing").string();
  system::set_dumps_folder(missing);
  ulra::test::report_capture reports;
  EXPECT_TRUE(panel->tolvi_callback(e));
  EXPECT_EQ(reports.count("the crash report could not be written in \"" + missing + "\" (error 0x80070003)."), 1);

  e.key_modifiers_state.alt = false;
  ulra::test::scoped_restore put_back([flag] { config_singleton::set_debug_exceptions(flag); });
  EXPECT_TRUE(panel->tolvi_callback(e));
  EXPECT_EQ(config_singleton::debug_exceptions(), !flag);
}

TEST_F(advanced_options_panel_test, gl_test_actions_without_a_current_context_report_and_return) {
  build();
  ulra::test::report_capture reports;
  event trigger(static_cast<std::int32_t>(item_type::button), base + 137);
  trigger.set_kind(event_kind::activated);
  trigger.key_modifiers_state = {true, true, true};  // the crash also needs "Dev Mode Debug"
  const bool dev_mode = config_singleton::get_toggle(44);
  config_singleton::set_toggle(44, false);
  ulra::test::scoped_restore put_back([dev_mode] { config_singleton::set_toggle(44, dev_mode); });
  EXPECT_TRUE(panel->tolvi_callback(trigger));
  event dump(static_cast<std::int32_t>(item_type::button), base + 138);
  dump.set_kind(event_kind::activated);
  EXPECT_TRUE(panel->tolvi_callback(dump));
  EXPECT_EQ(reports.records(),
            (std::vector<ulra::test::captured_record>{
                {log_level_warning, "", "Advanced options: the OpenGL debug output is not available in this context."},
                {log_level_warning, "",
                 "Advanced options: no OpenGL context is current; the OpenGL state cannot be "
                 "dumped."}}));
}

TEST_F(advanced_options_panel_test, trigger_with_all_modifiers_in_dev_mode_ends_the_process) {
  // The process has threads (the log writer): the child runs afresh.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ulra::test::scoped_restore put_back([style] { GTEST_FLAG_SET(death_test_style, style); });
  build();
  event trigger(static_cast<std::int32_t>(item_type::button), base + 137);
  trigger.set_kind(event_kind::activated);
  trigger.key_modifiers_state = {true, true, true};
  EXPECT_DEATH(
      {
        config_singleton::set_toggle(44, true);
        panel->tolvi_callback(trigger);
      },
      "");
}

TEST_F(advanced_options_panel_test, skin_toggle_switches_between_the_start_up_and_the_standard_folder) {
  // The two folders are fixed at the process's first switch; no other test
  // of this binary switches skins.
  build();
  ulra::test::temp_folder skins;
  const std::string custom = (skins / "custom").string();
  const std::string standard = (skins / "standard").string();
  auto& directories = *directory_manager::instance();
  const std::string previous_path = directories.get_path(2);
  directories.set_path(2, custom);
  setenv("ULRA_SKINS_DIR", standard.c_str(), 1);
  const bool toggle_59 = config_singleton::get_toggle(59);
  ulra::test::scoped_restore put_back([&] {
    directories.set_path(2, previous_path);
    unsetenv("ULRA_SKINS_DIR");
    config_singleton::set_toggle(59, toggle_59);
  });
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(59, false)));
  EXPECT_EQ(root()->get_skin().get_folder(), standard);
  EXPECT_FALSE(config_singleton::get_toggle(59));
  EXPECT_TRUE(panel->tolvi_callback(toggle_event(59, true)));
  EXPECT_EQ(root()->get_skin().get_folder(), custom);
  EXPECT_TRUE(config_singleton::get_toggle(59));
}

TEST_F(advanced_options_panel_test, offset_zero_shows_in_front_then_hides_unless_replayed) {
  build();
  auto* other = new test_container("Other", 5);
  root()->add_container(other);
  event show(0, base);
  EXPECT_TRUE(panel->tolvi_callback(show));
  EXPECT_TRUE(panel->get_window()->is_visible());
  EXPECT_EQ(root()->get_front_container(), panel->get_window());
  EXPECT_TRUE(panel->tolvi_callback(show));
  EXPECT_FALSE(panel->get_window()->is_visible());

  event replayed = show;
  replayed.network_event = true;
  EXPECT_TRUE(panel->tolvi_callback(replayed));
  EXPECT_FALSE(panel->get_window()->is_visible());

  // Without a panel the event is still the panel's.
  advanced_options_panel unbuilt(config(), *root(), *log_manager::instance());
  EXPECT_TRUE(unbuilt.tolvi_callback(show));
  EXPECT_TRUE(unbuilt.open_groups().empty());
}

TEST_F(advanced_options_panel_test, only_the_last_built_panel_answers_for_the_settings) {
  build();
  {
    advanced_options_panel second(config(), *root(), *log_manager::instance());
    second.build_tolvi(base + 1000);
    second.apply_open_groups({"KELD"});
    EXPECT_EQ(config().open_groups(), std::vector<std::string>{"KELD"});
    panel.reset();  // the first going away leaves the second linked
    EXPECT_EQ(config().open_groups(), std::vector<std::string>{"KELD"});
    second.apply_open_groups({"I/O"});
    EXPECT_EQ(config().open_groups(), std::vector<std::string>{"I/O"});
  }
  config().apply_open_groups({"Media"});
  EXPECT_EQ(config().open_groups(), std::vector<std::string>{"Media"});
}

TEST_F(advanced_options_panel_test, open_sections_are_saved_and_restored_with_the_settings) {
  build();
  EXPECT_TRUE(panel->open_groups().empty());
  section("Media")->expand();
  section("P2P options")->expand();
  const std::vector<std::string> open{"Media", "P2P options"};
  EXPECT_EQ(panel->open_groups(), open);
  EXPECT_EQ(config().open_groups(), open);

  std::ostringstream saved;
  config().write_xml(saved);
  EXPECT_NE(saved.str().find("<open_groups> Media;P2P options </open_groups>"), std::string::npos);

  panel->build_tolvi(base);
  EXPECT_TRUE(panel->open_groups().empty());
  std::istringstream in(saved.str());
  config().read_xml(in);
  EXPECT_EQ(panel->open_groups(), open);

  // A title no section has: every section collapses.
  panel->apply_open_groups({"Nowhere"});
  EXPECT_TRUE(panel->open_groups().empty());

  // Once the panel is gone the settings keep the list they were given.
  config().apply_open_groups({"KELD"});
  panel.reset();
  EXPECT_EQ(config().open_groups(), std::vector<std::string>{"KELD"});
}

// Lowering the log expiry so that existing logs expire asks first.
class log_expiry_test : public advanced_options_panel_test {
 protected:
  void SetUp() override {
    advanced_options_panel_test::SetUp();
    // Expiry compares the files' times with the wall clock.
    clock.set_wall_ns(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    previous_days = config().log_file_expiration();
    config().set_log_file_expiration(30);
    const std::string previous_folder = log_manager::log_folder_;
    log_manager::log_folder_ = folder.path().string();
    logs.emplace("log.txt");
    log_manager::log_folder_ = previous_folder;
    old_a = make_file("log_2026-11-30_10h00m00s.txt", 10);
    old_b = make_file("log_2026-12-02_10h00m00s_2.txt", 8);
    recent = make_file("log_2026-12-16_10h00m00s.txt", 2);
    foreign = make_file("notes.txt", 100);
    build(*logs);
  }
  void TearDown() override {
    advanced_options_panel_test::TearDown();
    logs.reset();
    config().set_log_file_expiration(previous_days);
  }
  std::filesystem::path make_file(const std::string& name, int days_old) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path) << "line\n";
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days_old));
    return path;
  }
  bool exists(const std::filesystem::path& p) const { return std::filesystem::exists(p); }

  ulra::test::temp_folder folder;
  std::optional<log_manager> logs;
  std::uint64_t previous_days = 30;
  std::filesystem::path old_a, old_b, recent, foreign;
};

TEST_F(log_expiry_test, ok_deletes_exactly_the_named_files_and_stores_the_days) {
  slider_at(106)->set_value(5);
  EXPECT_TRUE(panel->tolvi_callback(slider_event(106, 5)));
  EXPECT_EQ(config().log_file_expiration(), 30u);  // not before the answer
  panel->update_tolvi();
  EXPECT_EQ(slider_at(106)->value(), 5);  // the value asked about stays shown
  message_box* box = root()->get_front_message_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "Confirmation Box");
  EXPECT_EQ(box->get_buttons()[0].text, "OK");
  EXPECT_EQ(box->get_buttons()[1].text, "Cancel");
  const std::string& text = box->get_text();
  EXPECT_NE(text.find(old_a.string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find(old_b.string() + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(recent.filename().string()), std::string::npos) << text;
  EXPECT_EQ(text.find("notes.txt"), std::string::npos) << text;

  box->on_key(13, 1);  // Enter: OK
  root()->process_events();
  EXPECT_FALSE(exists(old_a));
  EXPECT_FALSE(exists(old_b));
  EXPECT_TRUE(exists(recent));
  EXPECT_TRUE(exists(foreign));
  EXPECT_EQ(config().log_file_expiration(), 5u);
}

TEST_F(log_expiry_test, cancel_touches_nothing_and_drag_steps_wait_for_the_release) {
  // A step in the middle of a drag neither asks nor stores, and the refresh
  // leaves the slider where the operator holds it.
  EXPECT_TRUE(panel->tolvi_callback(slider_event(106, 6, false)));
  EXPECT_EQ(root()->get_front_message_box(), nullptr);
  slider_at(106)->set_value(6);
  panel->update_tolvi();
  EXPECT_EQ(slider_at(106)->value(), 6);
  EXPECT_EQ(config().log_file_expiration(), 30u);

  EXPECT_TRUE(panel->tolvi_callback(slider_event(106, 5)));
  message_box* box = root()->get_front_message_box();
  ASSERT_NE(box, nullptr);
  box->on_key(27, 1);  // Escape: Cancel
  root()->process_events();
  EXPECT_TRUE(exists(old_a));
  EXPECT_TRUE(exists(old_b));
  EXPECT_EQ(config().log_file_expiration(), 30u);
  panel->update_tolvi();
  EXPECT_EQ(slider_at(106)->value(), 30);

  // Raising the expiry, or lowering it where nothing expires, stores at
  // once.
  EXPECT_TRUE(panel->tolvi_callback(slider_event(106, 40)));
  EXPECT_EQ(config().log_file_expiration(), 40u);
  EXPECT_TRUE(panel->tolvi_callback(slider_event(106, 12)));
  EXPECT_EQ(config().log_file_expiration(), 12u);
  for (const message_box* asked : root()->get_message_boxes()) EXPECT_FALSE(asked->awaits_answer());
  EXPECT_TRUE(exists(old_a));
}

}  // namespace
}  // namespace ulra::tolvi::test
