#include "ulra/undo_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/report_capture.h"

namespace {

using ulra::undo_action;
using ulra::undo_manager;

// A document whose whole content is its undo state (snapshot owner).
class document : public ulra::undoable_object {
 public:
  explicit document(std::string type_id) : type_id_(std::move(type_id)) {}

  const std::string& get_type_id() const override { return type_id_; }
  std::unique_ptr<undo_action> create_reverse_action(const undo_action& action) override {
    if (action.action_type != "snapshot") return nullptr;
    return snapshot();
  }
  void apply_undo(const undo_action& action) override {
    content = action.undo_action_state;
    if (on_apply) on_apply();
  }

  std::unique_ptr<undo_action> snapshot() {
    auto a = std::make_unique<undo_action>(this, "snapshot", "Edit " + type_id_);
    a->set_undo_action_state(std::string(content));
    return a;
  }
  // Records the present state, then changes it.
  void edit(std::string next) {
    undo_manager::instance()->push_action(snapshot());
    content = std::move(next);
  }

  std::string content;
  std::function<void()> on_apply;

 private:
  std::string type_id_;
};

class undo_manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    undo_manager::destroy();
    manager().set_refresh_callback([this] { ++refreshes; });
  }
  void TearDown() override { undo_manager::destroy(); }
  static undo_manager& manager() { return *undo_manager::instance(); }
  int refreshes = 0;
};

TEST_F(undo_manager_test, undo_and_redo_restore_states_and_keep_the_size_estimate) {
  document doc("Global");
  doc.content = "v0";
  doc.edit("v1");
  doc.edit("v2");
  EXPECT_EQ(manager().stack_size(), 2 * (136 + 8 + 11 + 2));  // record, type, "Edit Global", state
  manager().undo();
  EXPECT_EQ(doc.content, "v1");
  const auto size_after_first_undo = manager().stack_size();
  ASSERT_NE(manager().get_last_redo_action(), nullptr);
  EXPECT_EQ(manager().get_last_redo_action()->undo_action_state, "v2");

  manager().redo();
  EXPECT_EQ(doc.content, "v2");
  EXPECT_EQ(manager().redo_stack().size(), 0u);
  manager().undo();
  EXPECT_EQ(doc.content, "v1");
  EXPECT_EQ(manager().stack_size(), size_after_first_undo);
  EXPECT_EQ(manager().undo_stack().size(), 1u);
  EXPECT_EQ(manager().redo_stack().size(), 1u);

  manager().undo();
  EXPECT_EQ(doc.content, "v0");
  EXPECT_EQ(manager().stack_size(), 0);
  doc.edit("v3");  // a new edit empties the redo stack
  EXPECT_EQ(manager().redo_stack().size(), 0u);
}

TEST_F(undo_manager_test, undo_stack_stays_within_the_memory_budget) {
  ASSERT_EQ(manager().stack_size_budget(), 52'428'800);
  document doc("Global");
  const std::size_t mb = 1 << 20;
  doc.content = std::string(20 * mb, 'a');
  for (char c : {'b', 'c', 'd'}) doc.edit(std::string(20 * mb, c));  // pushes snapshots a, b, c of 20 MiB
  EXPECT_EQ(manager().undo_stack().size(), 2u);
  EXPECT_LE(manager().stack_size(), manager().stack_size_budget());
  EXPECT_EQ(manager().undo_stack().front()->undo_action_state[0], 'b');  // the oldest went first

  manager().clear();
  doc.content = std::string(60 * mb, 'x');  // larger than the whole budget
  doc.edit("small");
  EXPECT_EQ(manager().undo_stack().size(), 1u);  // kept although over budget
  EXPECT_GT(manager().stack_size(), manager().stack_size_budget());
  doc.edit("smaller");
  EXPECT_EQ(manager().undo_stack().size(), 1u);
  EXPECT_EQ(manager().get_last_undo_action()->undo_action_state, "small");
  EXPECT_EQ(manager().stack_size(), manager().get_last_undo_action()->estimated_size());
}

TEST_F(undo_manager_test, push_during_undo_is_refused_and_keeps_the_redo_stack) {
  ulra::test::log_capture capture;
  document doc("Global");
  doc.content = "v0";
  doc.edit("v1");
  doc.edit("v2");
  manager().undo();  // redo stack: one action
  doc.on_apply = [&] { doc.edit("inside"); };
  manager().undo();
  doc.on_apply = nullptr;
  EXPECT_EQ(doc.content, "inside");  // the edit itself happened; its action was dropped
  EXPECT_EQ(manager().undo_stack().size(), 0u);
  EXPECT_EQ(manager().redo_stack().size(), 2u);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 2);
  EXPECT_EQ(records[0].module, "global.undo_manager");
  EXPECT_EQ(records[0].message, "Trying to push an action when processing an undo/redo.");
}

TEST_F(undo_manager_test, push_while_disabled_is_reported_but_recorded) {
  ulra::test::report_capture capture;
  document doc("Global");
  manager().is_enable_ = false;
  manager().push_action(nullptr);
  EXPECT_TRUE(capture.summaries().empty());
  doc.edit("v1");
  EXPECT_EQ(capture.summaries(), std::vector<std::string>{"action == 0 || is_enable_ | No action should be pushed when "
                                                          "undo_manager is disabled."});
  EXPECT_EQ(manager().undo_stack().size(), 1u);
}

TEST_F(undo_manager_test, panel_is_refreshed_only_for_real_changes) {
  document doc("Global");
  manager().undo();
  manager().redo();
  manager().push_action(nullptr);
  EXPECT_EQ(refreshes, 0);
  doc.edit("v1");
  manager().undo();
  manager().redo();
  manager().clear_and_refresh();
  EXPECT_EQ(refreshes, 5);
}

TEST_F(undo_manager_test, unknown_reverse_action_still_applies) {
  document doc("Global");
  doc.content = "v0";
  auto a = std::make_unique<undo_action>(&doc, "not_a_snapshot");
  EXPECT_EQ(a->action_description, "not_a_snapshot");
  a->set_undo_action_state("old");
  manager().push_action(std::move(a));
  manager().undo();
  EXPECT_EQ(doc.content, "old");
  EXPECT_TRUE(manager().redo_stack().empty());
  EXPECT_TRUE(manager().undo_stack().empty());
}

TEST_F(undo_manager_test, ownerless_action_blocks_the_stack_until_clear) {
  document doc("Global");
  doc.edit("v1");
  auto remote = std::make_unique<undo_action>();
  manager().push_action(std::move(remote));
  manager().undo();
  EXPECT_EQ(manager().undo_stack().size(), 2u);
  manager().clear();
  EXPECT_TRUE(manager().undo_stack().empty());
  EXPECT_EQ(manager().stack_size(), 0);
}

TEST_F(undo_manager_test, destroyed_owner_leaves_no_dangling_registration_or_action) {
  document keep("Global");
  keep.edit("k1");
  {
    document gone("Timeline");
    gone.edit("g1");
    gone.edit("g2");
    manager().undo();
    EXPECT_EQ(manager().find_undoable_object("Timeline"), &gone);
  }
  EXPECT_EQ(manager().find_undoable_object("Timeline"), nullptr);
  EXPECT_EQ(manager().get_type_ids(), std::vector<std::string>{"Global"});
  EXPECT_EQ(manager().undo_stack().size(), 1u);
  EXPECT_TRUE(manager().redo_stack().empty());
  EXPECT_EQ(manager().stack_size(), manager().get_last_undo_action()->estimated_size());
  manager().undo();  // ASan: no access to the destroyed owner
  EXPECT_EQ(keep.content, "");
}

TEST_F(undo_manager_test, registry_switches_round_trip) {
  document global("Global");
  document spaced("Scene Editor 2");
  spaced.set_undo_enabled(false);
  std::stringstream ss;
  manager().write_xml(ss);
  EXPECT_EQ(ss.str(),
            "<undo_manager>\n<undoable_obj_iter>\n<type_id>\nGlobal\n</type_id>\n<is_enabled>\n1\n</is_enabled>\n\n"
            "</undoable_obj_iter>\n<undoable_obj_iter>\n<type_id>\nScene Editor 2\n</type_id>\n<is_enabled>\n0\n"
            "</is_enabled>\n\n</undoable_obj_iter>\n</undo_manager>\n");
  global.set_undo_enabled(false);
  spaced.set_undo_enabled(true);
  manager().read_xml(ss);
  EXPECT_TRUE(global.is_undo_enabled());
  EXPECT_FALSE(spaced.is_undo_enabled());
}

TEST_F(undo_manager_test, tolerant_reading_of_the_registry_element) {
  document global("Global");
  struct read_case {
    const char* label;
    const char* text;
    bool enabled_after;
    std::vector<std::string> reports;
  };
  const read_case cases[] = {
      {"block without is_enabled switches off",
       "<undo_manager>\n<undoable_obj_iter>\n<type_id>\nGlobal\n</type_id>\n</undoable_obj_iter>\n</undo_manager>\n",
       false,
       {}},
      {"unknown type id and unknown words change nothing",
       "<undo_manager>\n<junk>\n<undoable_obj_iter>\n<type_id>\nNobody\n</type_id>\n<is_enabled>\n0\n</is_enabled>\n"
       "</undoable_obj_iter>\n</undo_manager>\n",
       true,
       {}},
      {"empty type id",
       "<undo_manager>\n<undoable_obj_iter>\n<type_id>\n</type_id>\n</undoable_obj_iter>\n</undo_manager>\n",
       true,
       {}},
      {"wrong closing tag is reported, value used",
       "<undo_manager>\n<undoable_obj_iter>\n<type_id>\nGlobal\n</type_id>\n<is_enabled>\n0\n</is_enabled_>\n"
       "</undoable_obj_iter>\n</undo_manager>\n",
       false,
       {"token == \"</is_enabled>\""}},
      {"cut-off block changes nothing",
       "<undo_manager>\n<undoable_obj_iter>\n<type_id>\nGlobal\n</type_id>\n",
       true,
       {"token == \"</undoable_obj_iter>\"", "token == \"</undo_manager>\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ulra::test::report_capture capture;
    global.set_undo_enabled(true);
    std::istringstream is(c.text);
    manager().read_xml(is);
    EXPECT_EQ(global.is_undo_enabled(), c.enabled_after);
    EXPECT_EQ(capture.summaries(), c.reports);
  }
  std::istringstream other("<something_else>\n");
  manager().read_xml(other);
  EXPECT_EQ(other.tellg(), 0);
  EXPECT_TRUE(other.good());
}

TEST_F(undo_manager_test, action_records_round_trip_between_systems) {
  document global("Global");
  undo_action sent(&global, "tolvi_action", "Rename <layer> & co");
  sent.set_undo_action_state("<state>\n  a & b < c\n</state>\n");
  sent.set_redo_action_state("line1\nline2");
  std::stringstream ss;
  sent.write_xml(ss);
  EXPECT_EQ(ss.str().rfind("<undo_action>\n<owner_id>\nGlobal\n</owner_id>\n<action_type>\ntolvi_action\n", 0), 0u);

  undo_action received;
  received.read_xml(ss);
  EXPECT_EQ(received.owner, &global);
  EXPECT_EQ(received.action_type, sent.action_type);
  EXPECT_EQ(received.action_description, sent.action_description);
  EXPECT_EQ(received.undo_action_state, sent.undo_action_state);
  EXPECT_EQ(received.redo_action_state, sent.redo_action_state);

  undo_action ownerless(nullptr, "x");
  std::stringstream ss2;
  ownerless.write_xml(ss2);
  EXPECT_EQ(ss2.str().find("owner_id"), std::string::npos);
  undo_action read_back(&global, "before");
  read_back.read_xml(ss2);
  EXPECT_EQ(read_back.owner, nullptr);
  EXPECT_EQ(read_back.action_type, "x");

  std::istringstream other("<cue>\n1\n</cue>\n");
  undo_action untouched(&global, "kept");
  untouched.read_xml(other);
  EXPECT_EQ(untouched.action_type, "kept");
  EXPECT_EQ(untouched.owner, &global);
  EXPECT_EQ(other.tellg(), 0);
}

}  // namespace
