#pragma once
// What the toolkit's benchmark files share (defined in tolvi_bench.cpp,
// which holds the binary's counting operator new and its main): the
// allocation counter, the hidden window the draws run into (null without a
// display or GL context) and the folder of the default skin (empty when it
// could not be written). `prepare_frame` and `draw_frame` (also in
// tolvi_bench.cpp) are the draw benchmarks' common set-up and frame: the
// root with the default skin at 1280 x 720 (false, with the run marked
// skipped, when there is no GL window), and a layout of the given container
// followed by the root's whole draw, finished on the GPU.

#include <cstdint>
#include <string>

namespace benchmark {
class State;
}
namespace ulra::gl {
class gl_window;
}
namespace ulra::tolvi {
class container;
}

namespace ulra::tolvi::bench {

std::uint64_t allocations();
ulra::gl::gl_window* window();
const std::string& skin_folder();
inline constexpr int frame_width = 1280;
inline constexpr int frame_height = 720;
bool prepare_frame(benchmark::State& state);
void draw_frame(container* c);

}  // namespace ulra::tolvi::bench
