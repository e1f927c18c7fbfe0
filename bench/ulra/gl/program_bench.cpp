// Programs, render groups and the framebuffer pool against the plain GL they
// stand on, each side timed alternately in the same process (rounds of a
// fixed number of operations; the order of the sides rotates every round)
// and printed as min / median / max of the per-round ratios:
// - parameter setting on a linked GLSL program by name, by index, and on a
//   Cg-pattern stage by index, against glUniform1f with a cached location on
//   the program in use (goal: by index within 1.2x of raw);
// - one render group drawing 10,000 quads in one indexed call against the
//   same group drawn as 10,000 separate draws of one quad each;
// - framebuffer pool acquire / release against creating and deleting a
//   texture and a framebuffer object each time.
// Runs inside bench_gl (its main makes the window and context).

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ulra/config_singleton.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/program.h"
#include "ulra/gl/render_group.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int k_rounds = 15;

double seconds(const std::function<void()>& work) {
  const auto start = clock_type::now();
  work();
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct spread {
  double min, median, max;
};

spread summarise(std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  return {ratios.front(), ratios[ratios.size() / 2], ratios.back()};
}

void print(const char* label, const spread& s) {
  std::printf("%s: min %.3f / median %.3f / max %.3f\n", label, s.min, s.median, s.max);
  std::fflush(stdout);
}

// Times every side once per round, starting with a different side each
// round; returns each side's seconds per round.
std::vector<std::vector<double>> alternate(const std::vector<std::function<void()>>& sides) {
  std::vector<std::vector<double>> times(sides.size());
  for (int round = 0; round < k_rounds; ++round)
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const std::size_t side = (k + static_cast<std::size_t>(round)) % sides.size();
      times[side].push_back(seconds(sides[side]));
    }
  return times;
}

std::vector<double> ratios(const std::vector<double>& numerator, const std::vector<double>& denominator) {
  std::vector<double> out;
  for (std::size_t i = 0; i < numerator.size(); ++i) out.push_back(numerator[i] / denominator[i]);
  return out;
}

void BM_program_parameter_setting(benchmark::State& state) {
  using namespace ulra::gl;
  program glsl;
  glsl.set_lang(shader_lang::glsl);
  glsl.compile(shader_lang::glsl, shader_stage::fragment,
               "#version 450\nuniform float gain;\nuniform vec2 offset;\nout vec4 c;\n"
               "void main() { c = vec4(gain, offset, 1); }\n",
               "main");
  glsl.link();
  program cg;
  cg.compile(shader_lang::cg, shader_stage::fragment,
             "#version 450\nlayout(location = 0) uniform float gain;\nout vec4 c;\n"
             "void gain_fp() { c = vec4(gain); }\n",
             "gain_fp");
  cg.link();
  if (!glsl.is_valid_glsl() || !cg.is_cg()) {
    state.SkipWithError("programs did not build");
    return;
  }
  const GLint location = glGetUniformLocation(glsl.glsl_program(), "gain");
  constexpr int n = 200000;
  const std::string name = "gain";
  float v = 0;
  for (auto _ : state) {
    const auto times = alternate({
        [&] {
          glUseProgram(glsl.glsl_program());
          for (int i = 0; i < n; ++i) glUniform1f(location, v += 1e-6f);
          glUseProgram(0);
        },
        [&] {
          for (int i = 0; i < n; ++i) glsl.set_1f(0, name, v += 1e-6f);
        },
        [&] {
          for (int i = 0; i < n; ++i) glsl.set_1f(name, v += 1e-6f);
        },
        [&] {
          for (int i = 0; i < n; ++i) cg.set_1f(0, name, v += 1e-6f);
        },
        [&] {
          for (int i = 0; i < n; ++i) glProgramUniform1f(glsl.glsl_program(), location, v += 1e-6f);
        },
    });
    const spread index = summarise(ratios(times[1], times[0]));
    const spread by_name = summarise(ratios(times[2], times[0]));
    const spread cg_index = summarise(ratios(times[3], times[0]));
    print("parameters, GLSL by index vs raw glUniform1f", index);
    print("parameters, GLSL by name vs raw glUniform1f", by_name);
    print("parameters, Cg stage by index vs raw glUniform1f", cg_index);
    print("parameters, raw glProgramUniform1f vs raw glUniform1f", summarise(ratios(times[4], times[0])));
    print("parameters, GLSL by index vs raw glProgramUniform1f", summarise(ratios(times[1], times[4])));
    state.counters["index_vs_raw_median"] = index.median;
    state.counters["name_vs_raw_median"] = by_name.median;
    state.counters["cg_index_vs_raw_median"] = cg_index.median;
    state.counters["raw_ns_per_call"] = summarise(times[0]).median / n * 1e9;
  }
}

void BM_render_group_one_call_vs_separate_draws(benchmark::State& state) {
  using namespace ulra::gl;
  constexpr int quads = 10000;
  render_group one_call, separate;
  one_call.add_group("all");
  for (int i = 0; i < quads; ++i) {
    // 100 x 100 tiny quads across the unit square.
    const float x = static_cast<float>(i % 100) / 100, y = static_cast<float>(i / 100) / 100;
    for (render_group* g : {&one_call, &separate}) {
      if (g == &separate) g->add_group(std::to_string(i));
      render_group_vertex* q = g->add_quad();
      fill_unit_quad(q);
      for (int c = 0; c < 4; ++c) {
        q[c].position[0] = x + q[c].position[0] * 0.005f;
        q[c].position[1] = y + q[c].position[1] * 0.005f;
      }
    }
  }
  texture_rectangle target(true);
  target.put_data(256, 256, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(target);
  fb.push_viewport(0, 0, 256, 256);
  GFX::instance().push_ortho(0, 1, 0, 1, -1, 1);
  one_call.prepare();
  separate.prepare();
  for (auto _ : state) {
    const auto times = alternate({
        [&] {
          for (int repeat = 0; repeat < 5; ++repeat) {
            one_call.draw("all");
            glFinish();
          }
        },
        [&] {
          for (int repeat = 0; repeat < 5; ++repeat) {
            for (const render_group_entry& g : separate.groups()) separate.draw(g);
            glFinish();
          }
        },
    });
    const spread s = summarise(ratios(times[1], times[0]));
    print("render group, 10,000 separate draws vs one call (time ratio)", s);
    state.counters["separate_vs_one_call_median"] = s.median;
    state.counters["one_call_ms"] = summarise(times[0]).median * 1e3 / 5;
  }
  GFX::instance().pop_ortho();
  fb.pop_viewport();
  fb.unbind();
}

void BM_framebuffer_pool_vs_create_delete(benchmark::State& state) {
  using namespace ulra::gl;
  const bool previous = ulra::config_singleton::get_toggle(ulra::menu_cs_render_target_recycler);
  ulra::config_singleton::set_toggle(ulra::menu_cs_render_target_recycler, true);
  tex_manager* manager = tex_manager::instance();
  constexpr int n = 2000;
  for (auto _ : state) {
    const auto times = alternate({
        [&] {
          for (int i = 0; i < n; ++i) {
            auto fb = manager->allocate_fb(256, 256, GL_RGBA8);
            fb->bind();
            fb->unbind();
            manager->recycle_framebuffer(fb);
          }
        },
        [&] {
          for (int i = 0; i < n; ++i) {
            GLuint texture = 0, fbo = 0;
            glCreateTextures(GL_TEXTURE_RECTANGLE, 1, &texture);
            glTextureStorage2D(texture, 1, GL_RGBA8, 256, 256);
            glCreateFramebuffers(1, &fbo);
            glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, texture, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &texture);
          }
        },
    });
    // Throughput ratio: operations per second of the pool over create/delete.
    const spread s = summarise(ratios(times[1], times[0]));
    print("framebuffer pool acquire/release vs create/delete (throughput ratio)", s);
    state.counters["pool_vs_create_median"] = s.median;
    state.counters["pool_per_second"] = n / summarise(times[0]).median;
    state.counters["create_per_second"] = n / summarise(times[1]).median;
  }
  manager->clear_pools();
  manager->collect();
  ulra::config_singleton::set_toggle(ulra::menu_cs_render_target_recycler, previous);
}

BENCHMARK(BM_program_parameter_setting)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_render_group_one_call_vs_separate_draws)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_framebuffer_pool_vs_create_delete)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
