// The log window panel over a log manager of the test's own, driven through
// its controls' events as the product routes them.

#include "ulra/gl/ui/tolvi/log_window.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/scoped_setting.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/log_manager.h"
#include "ulra/network_log_manager.h"

namespace ulra::tolvi::test {
namespace {

using control = log_window::control;

constexpr std::int32_t logs_id = 120237000;

std::string stage_a_host() { return "stage-a"; }

// The mesh as the log window sees it: known systems, which are unreachable,
// and who sends to whom. No traffic.
class fake_mesh : public log_transport {
 public:
  void start() override {}
  void stop() override {}
  bool has_destinations() const override { return false; }
  void send(const char*, std::size_t) override {}
  std::string own_name() const override { return "stage-a"; }
  std::vector<std::string> server_names() const override { return names; }
  bool is_unreachable(const std::string& name) const override { return unreachable.count(name) > 0; }
  bool has_destination(const std::string& server, const std::string& destination) const override {
    return routes.count({server, destination}) > 0;
  }
  void set_destination(const std::string& server, const std::string& destination, bool on) override {
    if (on)
      routes.insert({server, destination});
    else
      routes.erase({server, destination});
  }

  std::vector<std::string> names{"stage-a", "stage-b", "stage-c"};
  std::set<std::string> unreachable{"stage-c"};
  std::set<std::pair<std::string, std::string>> routes{{"stage-b", "stage-a"}};
};

class LogWindowTest : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    manager = std::make_unique<log_manager>("log_window_test.txt", cap, 3'600'000);
    manager->clear_messages();  // the log file's opening records
    panel = std::make_unique<log_window>(*manager);
    window = new widget("Logs", logs_id, true, true, false);
    window->set_size(768, 300);
    root()->add_container(window);
    root()->set_event_callback([this](const event& e) { panel->on_event(e); });
  }
  void TearDown() override {
    root()->set_event_callback(nullptr);
    panel.reset();
    manager.reset();
    tolvi_test::TearDown();
  }

  void build() {
    panel->build_tolvi(window);
    panel->update_tolvi();
  }
  void log(const std::string& message, int level, const std::string& module = "",
           const std::string& server = "") {
    manager->log(message, level, module, timing::date_time::now(), server);
  }
  template <class T>
  T* find(control c, item_type type) {
    return static_cast<T*>(window->find_item(logs_id + static_cast<std::int32_t>(c), static_cast<std::int32_t>(type)));
  }
  container* messages() { return find<container>(control::messages, item_type::widget); }
  toggle* toggle_at(control c) { return find<toggle>(c, item_type::toggle); }
  bool recent_errors_shown() { return find<item>(control::recent_errors, item_type::widget)->is_visible(); }
  // The operator's click on a toggle or a button, delivered as the product does.
  void flip(control c) {
    toggle* t = toggle_at(c);
    t->flip_state();
    t->notify_state_changed();
    root()->process_events();
  }
  void press(control c) {
    find<button>(c, item_type::button)->activate();
    root()->process_events();
  }
  void choose_module(const std::string& name) {
    auto* modules = find<combo>(control::modules, item_type::combo);
    ASSERT_TRUE(modules->select_text(name));
    modules->notify_selection();
    root()->process_events();
  }
  // The message lines' records, as "<level> <message>".
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (item* it : messages()->get_items()) {
      const std::string& text = it->get_label();
      for (int level = 0; level < log_level_all; ++level) {
        const std::string mark = " - " + log_manager::level_name(level) + " : ";
        if (const auto at = text.find(mark); at != std::string::npos) {
          out.push_back(log_manager::level_name(level) + " " + text.substr(at + mark.size()));
          break;
        }
      }
    }
    return out;
  }

  std::uint32_t cap = 500;
  ulra::test::scoped_restore host = ulra::test::scoped_swap(log_manager::set_host_name_source, &stage_a_host);
  std::unique_ptr<log_manager> manager;
  std::unique_ptr<log_window> panel;
  widget* window = nullptr;
};

// A store of five records per level, so a list of 30 lines.
class LogWindowSmallStoreTest : public LogWindowTest {
 protected:
  LogWindowSmallStoreTest() { cap = 5; }
};

// The skin type an item saves in its state.
std::int32_t saved_skin_type(const item& it) {
  std::ostringstream state;
  it.write_xml(state);
  const std::string text = state.str();
  const auto at = text.find("<st> ");
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + 5));
}

TEST_F(LogWindowTest, BeforeBuildingNothingActsAndOnlyTheFilterIsStored) {
  log("boom", log_level_error);
  panel->update_tolvi();
  event clear(static_cast<std::int32_t>(item_type::button), logs_id + static_cast<std::int32_t>(control::clear_logs));
  clear.set_kind(event_kind::activated);
  panel->on_event(clear);
  panel->set_window_visible(false, false);
  EXPECT_TRUE(window->is_visible());
  EXPECT_FALSE(panel->is_window_visible());
  EXPECT_FALSE(panel->is_window_on_top());
  EXPECT_EQ(window->get_item_count(), 0);
  EXPECT_EQ(manager->get_messages("", 1u << log_level_all).size(), 1u);

  panel->set_filter("global.media", 1u << log_level_error);
  EXPECT_EQ(panel->module_filter(), "global.media");
  EXPECT_EQ(manager->get_level_filter().value(), 1u << log_level_error);
  EXPECT_EQ(window->get_item_count(), 0);
  EXPECT_EQ(panel->window_base_id(), invalid_id);

  // A window without an id could never be found again: reported, not built.
  widget nameless("Logs", invalid_id, true, true, false);
  ulra::test::report_capture capture;
  panel->build_tolvi(&nameless);
  EXPECT_EQ(capture.summaries(), (std::vector<std::string>{"window->get_id() != invalid_id | the log window needs an id"}));
  EXPECT_EQ(nameless.get_item_count(), 0);
  EXPECT_EQ(panel->window_base_id(), invalid_id);
}

TEST_F(LogWindowTest, BuildsEveryControlUnderTheWindowIdWithItsInitialState) {
  build();
  const std::tuple<control, item_type, const char*> controls[] = {
      {control::options, item_type::widget, "Log Options"},
      {control::modules, item_type::combo, "global"},
      {control::errors, item_type::toggle, "Errors"},
      {control::warnings, item_type::toggle, "Warnings"},
      {control::infos, item_type::toggle, "Infos"},
      {control::verbose, item_type::toggle, "Verbose"},
      {control::auto_show_error, item_type::toggle, ""},
      {control::auto_show_warning, item_type::toggle, ""},
      {control::recent_errors, item_type::widget, "Recent Errors"},
      {control::show_errors, item_type::button, "Show Errors"},
      {control::clear_logs, item_type::button, "Clear Logs"},
      {control::messages, item_type::widget, "Log Messages"},
      {control::display, item_type::widget, "Logs Display Widget"},
      {control::server_area, item_type::widget, "Connected Servers"},
      {control::server_row, item_type::widget, "Horizontal List Items Widget"},
      {control::list_widget, item_type::widget, "List Widget"},
      {control::visibility_widget, item_type::widget, "Visibility Widget"},
      {control::servers, item_type::list, "Active Servers"},
  };
  for (const auto& [c, type, text] : controls) {
    SCOPED_TRACE(static_cast<int>(c));
    item* it = find<item>(c, type);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->get_label(), text);
  }
  EXPECT_EQ(panel->window_base_id(), logs_id);
  // Defaults: errors, warnings and infos shown, verbose off, both auto-shows on.
  EXPECT_TRUE(toggle_at(control::errors)->get_state());
  EXPECT_TRUE(toggle_at(control::warnings)->get_state());
  EXPECT_TRUE(toggle_at(control::infos)->get_state());
  EXPECT_FALSE(toggle_at(control::verbose)->get_state());
  EXPECT_TRUE(toggle_at(control::auto_show_error)->get_state());
  EXPECT_EQ(toggle_at(control::auto_show_warning)->get_tooltip(),
            "Automatically show Logs window when a warning occurs.");
  EXPECT_FALSE(recent_errors_shown());
  EXPECT_EQ(toggle_at(control::errors)->get_size(), (ivec2{80, 16}));
  EXPECT_EQ(find<item>(control::modules, item_type::combo)->get_size(), (ivec2{180, 16}));
  // The lines fill the window beside the option column.
  const item* options = find<item>(control::options, item_type::widget);
  EXPECT_GT(messages()->get_height(), options->get_height());
  EXPECT_LE(messages()->get_absolute_position().y + messages()->get_height(), window->get_absolute_position().y + 300);
  EXPECT_LE(messages()->get_absolute_position().x + messages()->get_width(), window->get_absolute_position().x + 768);
  EXPECT_GT(messages()->get_width(), 500);
  EXPECT_TRUE(panel->is_window_visible());
  EXPECT_TRUE(panel->is_window_on_top());

  // Building again replaces the controls.
  panel->build_tolvi(window);
  for (control c : {control::display, control::errors, control::server_area, control::servers, control::messages})
    EXPECT_EQ(window->find_items(logs_id + static_cast<std::int32_t>(c)).size(), 1u);

  // A replayed or remote event far from the window's ids changes nothing.
  const std::uint32_t bits = manager->get_level_filter().value();
  for (std::int32_t far : {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
    event e(static_cast<std::int32_t>(item_type::toggle), far, false);
    e.set_kind(event_kind::value_changed);
    panel->on_event(e);
  }
  EXPECT_EQ(manager->get_level_filter().value(), bits);
}

TEST_F(LogWindowTest, LinesFollowTheLevelSwitchesAndTheModulePrefixWithLevelColours) {
  build();
  log("io", log_level_info, "io");
  log("iox", log_level_warning, "iox");
  log("media", log_level_error, "media");
  log("root", log_level_info);
  panel->update_tolvi();
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO io", "WARNING iox", "ERROR media", "INFO root"}));

  // The combo box lists every module; choosing one is a prefix filter.
  EXPECT_EQ(find<combo>(control::modules, item_type::combo)->size(), 4);
  choose_module("global.io");
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO io", "WARNING iox"}));

  flip(control::infos);
  EXPECT_FALSE(manager->get_level_filter().get_bit_value(log_level_info));
  EXPECT_EQ(lines(), (std::vector<std::string>{"WARNING iox"}));

  choose_module("global");
  flip(control::infos);
  flip(control::warnings);
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO io", "ERROR media", "INFO root"}));

  // Colours and skin types by level; every line as wide as the list's inner
  // width and 20 pixels high.
  const std::vector<item*> items = messages()->get_items();
  ASSERT_EQ(items.size(), 3u);
  const rgba grey{0.4, 0.4, 0.4, 1.0};
  const rgba red{0.4, 0.0, 0.0, 1.0};
  EXPECT_EQ(log_window::level_colour(log_level_info), grey);
  EXPECT_EQ(log_window::level_colour(log_level_error), red);
  EXPECT_EQ(log_window::level_colour(log_level_warning), (rgba{0.4, 0.4, 0.0, 1.0}));
  EXPECT_EQ(log_window::level_colour(log_level_verbose), grey);
  EXPECT_EQ(log_window::level_skin_type(log_level_error), 16);
  EXPECT_EQ(log_window::level_skin_type(log_level_warning), 18);
  EXPECT_EQ(log_window::level_skin_type(log_level_info), 15);
  const std::int32_t inner = messages()->get_width() - 2 * 2 - log_window::standard_item_size;
  for (item* it : items) EXPECT_EQ(it->get_size(), (ivec2{inner, 20}));
  EXPECT_EQ(saved_skin_type(*items[1]), 16);
}

TEST_F(LogWindowTest, NewLinesAreAddedIncrementallyAndTheNewestGoesToTheStatusBar) {
  auto* status = new widget("status", 1, true, false, true);
  auto* field = new label("", 2);
  status->add_item(field);
  root()->set_status_bar(status);
  build();
  log("first", log_level_info);
  panel->update_tolvi();
  item* first_line = messages()->get_items().at(0);
  log("second", log_level_warning);
  panel->update_tolvi();
  panel->update_tolvi();
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO first", "WARNING second"}));
  EXPECT_EQ(messages()->get_items().at(0), first_line);  // kept, not rebuilt
  EXPECT_NE(field->get_label().find("WARNING : second"), std::string::npos);
  EXPECT_EQ(panel->last_shown_sequence(), static_cast<std::int64_t>(manager->next_sequence_number()) - 1);
}

TEST_F(LogWindowTest, TheViewFollowsNewLinesOnlyWhileTheOperatorIsAtTheEnd) {
  build();
  for (int i = 0; i < 40; ++i) log("line " + std::to_string(i), log_level_info);
  panel->update_tolvi();
  ASSERT_TRUE(messages()->is_vertical_scroll_shown());
  EXPECT_EQ(messages()->get_vertical_scroll_value(), 1.0);

  messages()->set_vertical_scroll(0.25);
  log("while reading", log_level_info);
  panel->update_tolvi();
  EXPECT_EQ(messages()->get_vertical_scroll_value(), 0.25);

  messages()->set_vertical_scroll(1.0);
  log("at the end", log_level_info);
  panel->update_tolvi();
  EXPECT_EQ(messages()->get_vertical_scroll_value(), 1.0);
  EXPECT_EQ(lines().back(), "INFO at the end");
}

TEST_F(LogWindowTest, ShowErrorsLeavesOnlyErrorsOfEveryModule) {
  build();
  choose_module("global");
  log("warn", log_level_warning, "io");
  log("bad io", log_level_error, "io");
  log("bad media", log_level_error, "media");
  log("info", log_level_info, "media");
  panel->update_tolvi();
  EXPECT_TRUE(recent_errors_shown());
  choose_module("global.media");

  press(control::show_errors);
  EXPECT_EQ(lines(), (std::vector<std::string>{"ERROR bad io", "ERROR bad media"}));
  EXPECT_EQ(panel->module_filter(), "global");
  EXPECT_EQ(manager->get_level_filter().value(), 1u << log_level_error | 1u << log_level_android);
  EXPECT_FALSE(recent_errors_shown());
  EXPECT_FALSE(toggle_at(control::warnings)->get_state());
  EXPECT_FALSE(toggle_at(control::infos)->get_state());
}

TEST_F(LogWindowSmallStoreTest, ClearLogsEmptiesStoreAndListAndTheLevelCountsStartAgain) {
  build();
  for (int i = 0; i < 7; ++i) log("old " + std::to_string(i), log_level_info);
  log("bad", log_level_error);
  panel->update_tolvi();
  EXPECT_EQ(lines().size(), 6u);  // the newest five infos and the error
  EXPECT_TRUE(recent_errors_shown());

  press(control::clear_logs);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(manager->get_messages("", 1u << log_level_all).empty());
  EXPECT_FALSE(recent_errors_shown());

  for (int i = 0; i < 5; ++i) log("new " + std::to_string(i), log_level_info);
  panel->update_tolvi();
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO new 0", "INFO new 1", "INFO new 2", "INFO new 3", "INFO new 4"}));
}

TEST_F(LogWindowTest, VerboseAdmitsOnlyRecordsLoggedWhileItIsOn) {
  build();
  log("before", log_level_verbose);
  flip(control::verbose);
  EXPECT_TRUE(manager->get_level_filter().get_bit_value(log_level_verbose));
  EXPECT_TRUE(lines().empty());
  log("after", log_level_verbose);
  panel->update_tolvi();
  EXPECT_EQ(lines(), (std::vector<std::string>{"VERBOSE after"}));
}

TEST_F(LogWindowTest, NewErrorsWhileHiddenShowTheReminderAndAutoShowOpensTheWindow) {
  build();
  flip(control::auto_show_error);
  EXPECT_FALSE(panel->auto_show_on_error());
  flip(control::errors);  // errors filtered out
  panel->set_window_visible(false, false);
  EXPECT_FALSE(panel->is_window_visible());

  log("first", log_level_error);
  panel->update_tolvi();
  EXPECT_TRUE(recent_errors_shown());
  EXPECT_FALSE(panel->is_window_visible());
  EXPECT_TRUE(lines().empty());  // filled only while shown

  flip(control::auto_show_error);
  log("second", log_level_error);
  panel->update_tolvi();
  EXPECT_TRUE(panel->is_window_visible());
  EXPECT_TRUE(manager->get_level_filter().get_bit_value(log_level_error));
  EXPECT_EQ(lines(), (std::vector<std::string>{"ERROR first", "ERROR second"}));

  // An old error does not open the window again.
  panel->set_window_visible(false, false);
  panel->update_tolvi();
  EXPECT_FALSE(panel->is_window_visible());
}

TEST_F(LogWindowTest, NewWarningsOpenTheWindowOnlyWithAutoShowAndNeverTheReminder) {
  build();
  flip(control::warnings);
  panel->set_window_visible(false, false);
  log("w1", log_level_warning);
  panel->update_tolvi();
  EXPECT_TRUE(panel->is_window_visible());
  EXPECT_TRUE(manager->get_level_filter().get_bit_value(log_level_warning));
  EXPECT_FALSE(recent_errors_shown());
  EXPECT_EQ(lines(), (std::vector<std::string>{"WARNING w1"}));

  flip(control::auto_show_warning);
  panel->set_window_visible(false, false);
  log("w2", log_level_warning);
  panel->update_tolvi();
  EXPECT_FALSE(panel->is_window_visible());
}

TEST_F(LogWindowSmallStoreTest, TheListKeepsAtMostSixTimesTheLevelCapOfLines) {
  build();
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 3; ++i) log("e" + std::to_string(round * 3 + i), log_level_error);
    for (int i = 0; i < 5; ++i) log("i" + std::to_string(round * 5 + i), log_level_info);
    panel->update_tolvi();
  }
  const std::vector<std::string> shown = lines();
  ASSERT_EQ(shown.size(), 30u);  // 32 added
  EXPECT_EQ(shown.front(), "ERROR e2");
  EXPECT_EQ(shown.back(), "INFO i19");
}

TEST_F(LogWindowTest, ServerRowsAndVisibilitySwitchesFollowTheNetworkLog) {
  auto mesh = std::make_shared<fake_mesh>();
  manager->network_log().set_transport(mesh);
  build();
  log("local", log_level_info);
  log("from b", log_level_info, "", "stage-b");
  log("from c", log_level_info, "", "stage-c");
  panel->update_tolvi();
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO local", "INFO from b"}));

  auto* servers = find<list>(control::servers, item_type::list);
  ASSERT_EQ(servers->get_row_count(), 3);
  const std::tuple<const char*, std::int32_t> rows[] = {{"(local) stage-a", 123}, {"stage-b", 123}, {"stage-c", 18}};
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(servers->list_item_at(i)->get_label(), std::get<0>(rows[i]));
    EXPECT_EQ(saved_skin_type(*servers->list_item_at(i)), std::get<1>(rows[i]));
  }
  const std::vector<item*> toggles = find<container>(control::visibility_widget, item_type::widget)->get_items();
  ASSERT_EQ(toggles.size(), 3u);
  const std::tuple<const char*, bool, bool> switches[] = {
      {"stage-a stage-a", true, false}, {"stage-b stage-a", true, true}, {"stage-c stage-a", false, true}};
  for (std::size_t i = 0; i < 3; ++i) {
    auto* t = static_cast<toggle*>(toggles[i]);
    EXPECT_EQ(t->get_id(), logs_id + 25);
    EXPECT_EQ(t->get_label(), std::get<0>(switches[i]));
    EXPECT_EQ(t->get_state(), std::get<1>(switches[i]));
    EXPECT_EQ(t->is_enabled(), std::get<2>(switches[i]));
    EXPECT_EQ(t->get_tooltip(), "Hide/Show Logs from server");
  }

  // Showing stage-c's records tells the mesh and brings them in.
  auto* c_switch = static_cast<toggle*>(toggles[2]);
  c_switch->flip_state();
  c_switch->notify_state_changed();
  root()->process_events();
  EXPECT_TRUE(mesh->has_destination("stage-c", "stage-a"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"INFO local", "INFO from b", "INFO from c"}));

  // A changed list of systems rebuilds the rows.
  mesh->names.push_back("stage-d");
  manager->network_log().peers_changed.emit();
  panel->update_tolvi();
  EXPECT_EQ(servers->get_row_count(), 4);
  EXPECT_EQ(find<container>(control::visibility_widget, item_type::widget)->get_item_count(), 4);
  EXPECT_EQ(lines().size(), 3u);
}

TEST_F(LogWindowTest, WindowVisibilityAndFrontMostState) {
  build();
  auto* other = new widget("Other", 5000, true, true, false);
  root()->add_container(other);
  EXPECT_FALSE(panel->is_window_on_top());
  panel->set_window_visible(true, false);
  EXPECT_FALSE(panel->is_window_on_top());

  panel->set_window_visible(false, false);
  EXPECT_FALSE(panel->is_window_visible());
  panel->set_window_visible(true, true);
  EXPECT_TRUE(panel->is_window_visible());
  EXPECT_TRUE(panel->is_window_on_top());

  root()->remove_container(window, true);
  window = nullptr;
  EXPECT_FALSE(panel->is_window_visible());
  EXPECT_FALSE(panel->is_window_on_top());
  panel->set_window_visible(true, true);
  panel->update_tolvi();
}

TEST_F(LogWindowTest, AResizedMessageListRefitsItsLines) {
  build();
  log("a", log_level_info);
  panel->update_tolvi();
  messages()->set_size(400, 200);
  messages()->raise_container_event(event_kind::resized);
  root()->process_events();
  const std::int32_t inner = 400 - 2 * 2 - log_window::standard_item_size;
  EXPECT_EQ(messages()->get_items().at(0)->get_size(), (ivec2{inner, 20}));
  EXPECT_EQ(find<container>(control::server_area, item_type::widget)->get_width(), 400);

  // A resized window gives its room to the lines.
  window->set_size(900, 500);
  window->raise_container_event(event_kind::resized);
  root()->process_events();
  const std::int32_t width = messages()->get_width();
  EXPECT_GT(width, 600);
  EXPECT_EQ(messages()->get_items().at(0)->get_width(), width - 2 * 2 - log_window::standard_item_size);
  EXPECT_LE(messages()->get_absolute_position().y + messages()->get_height(),
            window->get_absolute_position().y + 500);
  EXPECT_LE(messages()->get_absolute_position().x + width, window->get_absolute_position().x + 900);
}

}  // namespace
}  // namespace ulra::tolvi::test
