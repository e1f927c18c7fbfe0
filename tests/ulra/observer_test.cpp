#include "ulra/observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ulra/auto_parameter.h"
#include "ulra/exposable.h"
#include "ulra/status.h"

namespace {

struct note : ulra::base_notification {
  explicit note(int value) : n(value) {}
  std::string get_type() const override { return "TEST_NOTE"; }
  int n;
};

struct recorder : ulra::observer {
  using observer::observer;
  void receive_text(ulra::observable*, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

struct main_thread_view : ulra::single_thread_observer {
  using single_thread_observer::single_thread_observer;
  void handle_text(ulra::observable*, const std::string& text) override { log.push_back("text " + text); }
  void handle_data(ulra::observable*, std::shared_ptr<ulra::base_notification> data) override {
    if (data->get_type() == "TEST_NOTE") log.push_back("data " + std::to_string(static_cast<note&>(*data).n));
  }
  std::vector<std::string> log;
};

TEST(observer_test, single_thread_observer_delivers_texts_before_data_on_process) {
  ulra::observable model("OBS_TEST_QUEUE");
  main_thread_view view("OBS_TEST_QUEUE");
  std::thread worker([&] {
    ulra::notify_observers(&model, std::make_shared<note>(1));
    ulra::notify_observers(&model, std::string("hello"));
    ulra::notify_observers(&model, std::make_shared<note>(2));
  });
  worker.join();
  EXPECT_TRUE(view.log.empty());
  view.process_notifications();
  EXPECT_EQ(view.log, (std::vector<std::string>{"text hello", "data 1", "data 2"}));
  view.process_notifications();
  EXPECT_EQ(view.log.size(), 3u);
}

TEST(observer_test, subscriptions_are_sets_and_end_with_the_observer) {
  auto* manager = ulra::observer_manager::instance();
  ulra::observable model("OBS_TEST_SET");
  ulra::observable nobody("OBS_TEST_NOBODY");
  ulra::notify_observers(&nobody, std::string("x"));
  EXPECT_TRUE(manager->has_topic("OBS_TEST_NOBODY"));
  ulra::notify_observers(nullptr, std::string("ignored"));

  {
    recorder r("OBS_TEST_SET");
    r.subscribe("OBS_TEST_SET");
    r.subscribe("OBS_TEST_OTHER");
    ulra::notify_observers(&model, std::string("once"));
    EXPECT_EQ(r.texts, std::vector<std::string>{"once"});
    EXPECT_TRUE(manager->is_subscribed("OBS_TEST_OTHER", &r));
  }
  EXPECT_TRUE(manager->get_observers("OBS_TEST_SET").empty());
  EXPECT_TRUE(manager->has_topic("OBS_TEST_OTHER"));
  ulra::notify_observers(&model, std::string("after"));  // must not reach the destroyed observer
}

TEST(observer_test, handler_may_change_subscriptions_during_a_notification) {
  ulra::observable model("OBS_TEST_REENTRANT");
  struct killer : ulra::observer {
    using observer::observer;
    void receive_text(ulra::observable*, const std::string&) override {
      if (added) return;
      victim.reset();  // destroys another observer of the topic: it must not be called any more
      added = std::make_unique<recorder>("OBS_TEST_REENTRANT");  // not called this time
    }
    std::unique_ptr<recorder> victim;
    std::unique_ptr<recorder> added;
  };
  auto k = std::make_unique<killer>("OBS_TEST_REENTRANT");
  k->victim = std::make_unique<recorder>("OBS_TEST_REENTRANT");
  ulra::notify_observers(&model, std::string("go"));
  ASSERT_NE(k->added, nullptr);
  EXPECT_TRUE(k->added->texts.empty());
  ulra::notify_observers(&model, std::string("again"));
  EXPECT_EQ(k->added->texts, std::vector<std::string>{"again"});
}

TEST(observer_test, status_ok_only_for_code_zero) {
  EXPECT_TRUE(ulra::status_t(0, "anything").ok());
  EXPECT_FALSE(ulra::status_t(-1, "").ok());
  EXPECT_FALSE(ulra::status_t(200, "OK").ok());
}

TEST(observer_test, exposable_clear_deletes_without_calling_back) {
  struct owner : ulra::exposable {
    void add(ulra::auto_parameter* p) { exposed_parameters_.push_back(p); }
  };
  int calls = 0;
  owner o;
  o.set_change_callback([&](ulra::auto_parameter*, int) { ++calls; });
  o.clear_exposed_parameters();
  o.add(new ulra::auto_parameter_selection("a", 1, {}, 0));
  o.add(nullptr);
  o.clear_exposed_parameters();  // ASan checks the delete
  EXPECT_TRUE(o.get_exposed_parameters().empty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
