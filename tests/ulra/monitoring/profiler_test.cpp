#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/report_capture.h"
#include "ulra/monitoring/profiler_path.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/monitoring/thread_id.h"

namespace {

using ulra::monitoring::current_thread_id;
using ulra::monitoring::profiler_path_id;
using ulra::monitoring::profiler_path_join;
using ulra::monitoring::profiler_repository;
using ulra::monitoring::profiler_repository_v1;
using ulra::monitoring::profiler_repository_v2;

TEST(profiler_path_test, ids_and_joins_are_stable) {
  // Ids travel between systems and into recordings: pinned values, including
  // a byte above 0x7f (taken as a signed char).
  const std::vector<std::pair<std::string, std::uint32_t>> ids = {
      {"", 0u}, {"a", 3392050242u}, {"1234\\decode", 3562269384u}, {"h\xc3\xa9te\\42", 2350067091u}};
  for (const auto& [path, id] : ids) EXPECT_EQ(profiler_path_id(path), id) << path;

  const std::vector<std::vector<std::string>> joins = {
      {"", "root", "root"},
      {"host\\12", "draw", "host\\12\\draw"},
      {"host\\12\\", "draw", "host\\12\\draw"},
      {"host/12//", "draw", "host/12\\draw"},
      {"\\", "draw", "draw"},
  };
  for (const auto& j : joins) EXPECT_EQ(profiler_path_join(j[0], j[1]), j[2]) << j[0] << " + " << j[1];
}

class facade_test : public ::testing::Test {
 protected:
  std::shared_ptr<profiler_repository_v2> v2 = std::make_shared<profiler_repository_v2>();
  std::shared_ptr<profiler_repository_v1> v1 = std::make_shared<profiler_repository_v1>();
  profiler_repository facade{v2, v1};
  ulra::test::report_capture capture;
};

TEST_F(facade_test, disabled_profiler_does_nothing) {
  EXPECT_FALSE(facade.uses_repository_v2());
  EXPECT_FALSE(facade.is_enabled());
  EXPECT_EQ(facade.begin("draw"), 0u);
  EXPECT_EQ(v1->current_section(current_thread_id()), "");

  facade.set_enabled(true);
  facade.begin_named("draw");
  EXPECT_EQ(v1->current_section(current_thread_id()), "draw");
  facade.set_enabled(false);
  facade.end_named("draw");  // disabled: even an open section stays open
  facade.set_enabled(true);
  EXPECT_EQ(v1->current_section(current_thread_id()), "draw");
  facade.end("draw");
  EXPECT_EQ(v1->current_section(current_thread_id()), "");
  EXPECT_TRUE(capture.expressions().empty());
}

TEST_F(facade_test, sections_nest_per_thread_with_path_ids) {
  facade.use_repository_v2();
  facade.set_enabled(true);
  const std::string thread_text = std::to_string(current_thread_id());
  const std::uint32_t outer = facade.begin("frame");
  EXPECT_EQ(outer, profiler_path_id(thread_text + "\\frame"));
  const std::uint32_t inner = facade.begin_named("draw", true);
  EXPECT_EQ(inner, profiler_path_id(thread_text + "\\frame\\draw"));

  // Same label under another parent: another section.
  facade.end("draw");
  facade.end("frame");
  EXPECT_NE(facade.begin("draw"), inner);
  facade.end("draw");

  // Another thread has its own tree.
  std::uint32_t other_id = 0;
  std::string other_text;
  std::thread other([&] {
    other_text = std::to_string(current_thread_id());
    other_id = facade.begin("frame");
    facade.end("frame");
  });
  other.join();
  EXPECT_EQ(other_id, profiler_path_id(other_text + "\\frame"));
  EXPECT_TRUE(capture.expressions().empty());
}

TEST_F(facade_test, broken_nesting_is_reported_and_ignored) {
  facade.set_enabled(true);
  const auto thread = current_thread_id();
  // Version 1 keys sections by label: a section begun inside itself is
  // entered once.
  facade.begin("update");
  EXPECT_EQ(facade.begin("update"), 0u);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"current_profiler_->data_->get_name() != profiler_name"});
  facade.end("other");  // does not match the current section: ignored
  EXPECT_EQ(v1->current_section(thread), "update");
  facade.end("update");
  EXPECT_EQ(v1->current_section(thread), "");

  // Version 2 keys sections by path, so the same label below itself is a new
  // section with its own id.
  facade.use_repository_v2();
  facade.set_enabled(true);
  const std::uint32_t outer = facade.begin("update");
  const std::uint32_t inner = facade.begin("update");
  EXPECT_NE(inner, 0u);
  EXPECT_NE(inner, outer);
  facade.end("other");
  facade.end("update");
  EXPECT_EQ(v2->current_section(thread), "update");
  facade.end("update");
  EXPECT_EQ(v2->current_section(thread), "");
  EXPECT_EQ(capture.expressions().size(), 1u);
}

TEST_F(facade_test, unknown_section_id_is_logged) {
  facade.use_repository_v2();
  facade.set_enabled(true);
  EXPECT_FALSE(v2->begin_by_id(12345));
  const std::vector<ulra::test::captured_record> expected = {
      {1, "", "Profiler: Could not find given profiler with id 12345"}};
  EXPECT_EQ(capture.records(), expected);

  // A known id re-enters its section.
  const std::uint32_t id = facade.begin("frame");
  facade.end("frame");
  EXPECT_TRUE(v2->begin_by_id(id));
  EXPECT_EQ(v2->current_section(current_thread_id()), "frame");
  v2->end_by_id(id);
  EXPECT_EQ(v2->current_section(current_thread_id()), "");
}

TEST_F(facade_test, switching_repositories_disables_the_old_one_and_keeps_thread_names) {
  facade.register_thread(77, "log writer");
  facade.set_enabled(true);
  v1->set_paused(true);
  facade.use_repository_v2();
  EXPECT_TRUE(facade.uses_repository_v2());
  EXPECT_FALSE(v1->is_enabled());
  EXPECT_FALSE(v1->is_paused());
  EXPECT_FALSE(facade.is_enabled());  // version 2 starts disabled
  EXPECT_EQ(v2->get_thread_name(77), "log writer");

  facade.set_enabled(true);
  facade.use_repository_v2();  // already active: nothing changes
  EXPECT_TRUE(facade.is_enabled());
  facade.use_repository_v1();
  EXPECT_FALSE(v2->is_enabled());
  EXPECT_EQ(facade.active().get_thread_name(77), "log writer");
}

TEST(profile_scope_test, scope_brackets_a_block_only_when_it_may) {
  auto& facade = profiler_repository::instance();
  const bool was_enabled = facade.is_enabled();
  const auto thread = current_thread_id();
  facade.set_enabled(true);
  {
    ulra::monitoring::profile_scope skipped("gl", false, /*condition=*/false);
    EXPECT_FALSE(skipped.started());
    EXPECT_EQ(facade.active().current_section(thread), "");
    ulra::monitoring::profile_scope scope("render", false);
    EXPECT_TRUE(scope.started());
    EXPECT_EQ(facade.active().current_section(thread), "render");
  }
  EXPECT_EQ(facade.active().current_section(thread), "");
  facade.set_enabled(false);
  {
    ulra::monitoring::profile_scope off("render", false);
    EXPECT_FALSE(off.started());
  }
  facade.set_enabled(was_enabled);
}

TEST(profiler_concurrency_test, threads_record_and_register_at_once) {
  auto v2 = std::make_shared<profiler_repository_v2>();
  auto v1 = std::make_shared<profiler_repository_v1>();
  profiler_repository facade(v2, v1);
  facade.use_repository_v2();
  facade.set_enabled(true);
  std::vector<std::thread> threads;
  std::vector<std::uint32_t> ids(6);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      ids[t] = current_thread_id();
      facade.register_thread(ids[t], "worker " + std::to_string(t));
      for (int i = 0; i < 500; ++i) {
        facade.begin_named("outer");
        facade.begin("inner " + std::to_string(i % 7));
        facade.end("inner " + std::to_string(i % 7));
        facade.end_named("outer");
        if (t == 0 && i % 100 == 0) facade.set_enabled(i % 200 == 0);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(v2->get_thread_name(ids[t]), "worker " + std::to_string(t));
}

}  // namespace
