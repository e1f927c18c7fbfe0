#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "ulra/gl/cg_context.h"
#include "ulra/gl/manager.h"
#include "ulra/gl/program.h"

namespace ulra::gl::test {
namespace {

TEST(gl_manager_test, programs_are_found_or_created_by_name_and_stay_put) {
  manager::destroy();
  manager* m = manager::instance();
  EXPECT_EQ(manager::instance(), m);
  program& blur = m->get_program("blur");
  EXPECT_FALSE(blur.is_built());
  blur.set_lang(shader_lang::glsl);
  // Many later insertions (rehashing the map) leave the reference valid.
  for (int i = 0; i < 500; ++i) m->get_program("p" + std::to_string(i));
  EXPECT_EQ(&m->get_program("blur"), &blur);
  EXPECT_EQ(blur.get_lang(), shader_lang::glsl);
  EXPECT_NE(&m->get_program("Blur"), &blur);
  EXPECT_EQ(m->program_count(), 502u);

  // Several threads asking for the same names get one object per name.
  std::vector<std::thread> threads;
  std::vector<std::vector<program*>> seen(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) seen[t].push_back(&m->get_program("shared" + std::to_string(i)));
    });
  for (auto& t : threads) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
  EXPECT_EQ(m->program_count(), 552u);

  // A fresh manager starts with no programs.
  manager::destroy();
  EXPECT_FALSE(manager::exists());
  EXPECT_EQ(manager::instance()->program_count(), 0u);
  manager::destroy();
}

TEST(gl_manager_test, the_cg_context_lives_with_the_manager) {
  ulra::test::report_capture capture;
  manager::destroy();
  cg::context_holder& holder = manager::instance()->get_cg_context();
  const cg::cg_context_handle handle = holder.get_context();
  EXPECT_TRUE(cg::is_context(handle));
  EXPECT_EQ(holder.vertex_profile(), 7018);
  EXPECT_EQ(holder.geometry_profile(), 7019);
  EXPECT_EQ(holder.fragment_profile(), 7017);
  EXPECT_FALSE(capture.contains("profile is not supported"));
  manager::destroy();
  EXPECT_FALSE(cg::is_context(handle));
  EXPECT_FALSE(capture.contains("Invalid Cg context."));

  // A context ended behind the manager's back is reported when the manager goes.
  const cg::cg_context_handle second = manager::instance()->get_cg_context().get_context();
  EXPECT_NE(second, handle);
  EXPECT_TRUE(cg::destroy_context(second));
  manager::destroy();
  EXPECT_TRUE(capture.contains("Invalid Cg context."));
}

}  // namespace
}  // namespace ulra::gl::test
