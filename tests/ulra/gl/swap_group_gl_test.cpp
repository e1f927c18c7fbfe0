// Swap groups and barriers: the absent extension of Mesa, and the
// present-hardware logic driven through a fake set of entry points.

#include <memory>

#include "gl_test_support.h"
#include "support/scoped_setting.h"
#include "ulra/gl/swap_group.h"

namespace ulra::gl::test {
namespace {

// A driver with one swap group table: what the NVIDIA driver keeps per
// drawable and per screen.
struct fake_swap_driver {
  std::uint32_t max_groups = 4, max_barriers = 2;
  std::uint32_t group = 0, barrier = 0, frame_count = 0;
  bool query_max_fails = false, query_fails = false, join_fails = false;
  bool lacks_reset = false;

  swap_group_functions functions() {
    swap_group_functions f;
    f.query_max_swap_groups = [this](std::uint32_t& g, std::uint32_t& b) {
      if (query_max_fails) return false;
      g = max_groups;
      b = max_barriers;
      return true;
    };
    f.join_swap_group = [this](std::uint32_t g) {
      if (join_fails) return false;
      group = g;
      if (g == 0) barrier = 0;
      return true;
    };
    f.query_swap_group = [this](std::uint32_t& g, std::uint32_t& b) {
      if (query_fails) return false;
      g = group;
      b = barrier;
      return true;
    };
    f.bind_swap_barrier = [this](std::uint32_t, std::uint32_t b) {
      barrier = b;
      return true;
    };
    f.query_frame_count = [this](std::uint32_t& c) {
      c = frame_count;
      return true;
    };
    if (!lacks_reset)
      f.reset_frame_count = [this] {
        frame_count = 0;
        return true;
      };
    return f;
  }
};

class swap_group_gl_test : public gl_fixture {
 protected:
  // Installs the fake and re-fetches the fixture context's entry points; the
  // guard puts the GLX loader and its entry points back.
  void use(fake_swap_driver& driver) {
    previous_ = set_swap_group_loader([&driver](void*, unsigned long) { return driver.functions(); });
    installed_ = true;
    context().load_swap_group_entry_points();
  }
  void TearDown() override {
    if (installed_) {
      set_swap_group_loader(previous_);
      ulra::test::report_capture quiet;
      context().load_swap_group_entry_points();
    }
    gl_fixture::TearDown();
  }

  swap_group_loader previous_;
  bool installed_ = false;
};

// Mesa offers no NV swap groups: every operation takes its "not available"
// path with the driver's message, and the maxima read 0.
TEST_F(swap_group_gl_test, absent_extension_reports_every_operation_as_not_available) {
  ulra::test::report_capture capture;
  context().load_swap_group_entry_points();
  EXPECT_EQ(capture.count("Failed to load WGL_NV_swap_group extension"), 1);
  EXPECT_EQ(gl_context::max_swap_group(), 0u);
  EXPECT_EQ(gl_context::max_swap_barrier(), 0u);

  EXPECT_FALSE(context().join_swap_group(1));
  EXPECT_TRUE(capture.contains("Failed to join swap group : invalid group "));
  EXPECT_FALSE(context().join_swap_group(0));
  EXPECT_TRUE(capture.contains("Failed to join swap group : function wglJoinSwapGroupNV call failed "));
  EXPECT_FALSE(context().bind_swap_barrier(1, 1));
  EXPECT_TRUE(capture.contains("Failed to query max group: function wglQueryMaxSwapGroupsNV call failed"));
  std::uint32_t count = 7, group = 7, barrier = 7;
  EXPECT_FALSE(context().query_frame_count(count));
  EXPECT_FALSE(context().query_swap_group(group, barrier));
  EXPECT_EQ(group, 7u);  // outputs untouched by a failure
  EXPECT_FALSE(context().reset_frame_count());
  EXPECT_TRUE(capture.contains("Failed to query frame count : function wglQueryFrameCountNV call failed"));
  EXPECT_TRUE(capture.contains("Failed to query swap group : function wglQuerySwapGroupNV call failed"));
  EXPECT_TRUE(capture.contains("Failed to reset frame count : function wglResetFrameCountNV call failed"));
  EXPECT_FALSE(context().is_in_swap_group());
  EXPECT_FALSE(context().is_bound_to_swap_barrier());
}

TEST_F(swap_group_gl_test, joins_binds_and_leaves_within_the_driver_maxima) {
  fake_swap_driver driver;
  ulra::test::report_capture capture;
  use(driver);
  EXPECT_EQ(gl_context::max_swap_group(), 4u);
  EXPECT_EQ(gl_context::max_swap_barrier(), 2u);

  EXPECT_TRUE(context().join_swap_group(4));  // the maximum itself is accepted
  EXPECT_TRUE(context().is_in_swap_group());
  EXPECT_FALSE(context().is_bound_to_swap_barrier());
  EXPECT_TRUE(capture.contains("JoinSwapGroup : 4"));
  EXPECT_TRUE(capture.contains("max_groups : 4 - max_barriers : 2"));
  EXPECT_TRUE(capture.contains("Group : 4 - Barrier:0"));

  EXPECT_TRUE(context().bind_swap_barrier(4, 2));
  EXPECT_TRUE(context().is_bound_to_swap_barrier());
  EXPECT_TRUE(capture.contains("Max Swap Group : 4 - Max Swap Barrier : 2"));

  capture.clear();
  EXPECT_FALSE(context().bind_swap_barrier(4, 3));
  EXPECT_TRUE(capture.contains("Failed to bind swap group to barrier : invalid barrier"));
  EXPECT_FALSE(context().is_bound_to_swap_barrier());  // cleared on entry
  EXPECT_TRUE(context().is_in_swap_group());           // left as it was

  driver.frame_count = 1234;
  std::uint32_t count = 0;
  EXPECT_TRUE(context().query_frame_count(count));
  EXPECT_EQ(count, 1234u);
  EXPECT_TRUE(context().reset_frame_count());
  EXPECT_EQ(driver.frame_count, 0u);

  EXPECT_TRUE(context().bind_swap_barrier(4, 0));  // barrier 0 unbinds
  EXPECT_FALSE(context().is_bound_to_swap_barrier());
  EXPECT_TRUE(context().join_swap_group(0));  // group 0 leaves
  EXPECT_FALSE(context().is_in_swap_group());

  capture.clear();
  EXPECT_FALSE(context().join_swap_group(5));
  EXPECT_TRUE(capture.contains("Failed to join swap group : invalid group "));
  EXPECT_FALSE(context().is_in_swap_group());
}

TEST_F(swap_group_gl_test, a_join_whose_query_fails_succeeds_with_both_flags_clear) {
  fake_swap_driver driver;
  ulra::test::report_capture capture;
  use(driver);
  driver.query_fails = true;
  EXPECT_TRUE(context().join_swap_group(1));
  EXPECT_TRUE(capture.contains("Group : 0 - Barrier:0"));
  EXPECT_TRUE(capture.contains("Failed to query swap group : function wglQuerySwapGroupNV call failed"));
  EXPECT_FALSE(context().is_in_swap_group());
  EXPECT_FALSE(context().is_bound_to_swap_barrier());
}

TEST_F(swap_group_gl_test, partial_entry_points_or_a_failed_maximum_query_leave_swap_groups_unavailable) {
  {
    fake_swap_driver full;
    use(full);
    ASSERT_EQ(gl_context::max_swap_group(), 4u);
  }
  fake_swap_driver partial;
  partial.lacks_reset = true;
  partial.max_groups = 9;
  ulra::test::report_capture capture;
  set_swap_group_loader([&partial](void*, unsigned long) { return partial.functions(); });
  context().load_swap_group_entry_points();
  EXPECT_EQ(capture.count("Failed to load WGL_NV_swap_group extension"), 1);
  EXPECT_EQ(gl_context::max_swap_group(), 4u);  // untouched

  fake_swap_driver failing;
  failing.query_max_fails = true;
  set_swap_group_loader([&failing](void*, unsigned long) { return failing.functions(); });
  context().load_swap_group_entry_points();
  ASSERT_EQ(capture.asserts().size(), 1u);
  EXPECT_EQ(capture.asserts()[0].expression,
            "__wglewQueryMaxSwapGroupsNV( display_context_ , &s_max_swap_group_ , &s_max_swap_barrier_ )");
  EXPECT_EQ(gl_context::max_swap_group(), 0u);
  EXPECT_EQ(gl_context::max_swap_barrier(), 0u);
}

}  // namespace
}  // namespace ulra::gl::test
