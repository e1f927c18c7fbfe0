#pragma once
// What the toolkit's benchmark files share (defined in tolvi_bench.cpp,
// which holds the binary's counting operator new and its main): the
// allocation counter, the hidden window the draws run into (null without a
// display or GL context) and the folder of the default skin (empty when it
// could not be written).

#include <cstdint>
#include <string>

namespace ulra::gl {
class gl_window;
}

namespace ulra::tolvi::bench {

std::uint64_t allocations();
ulra::gl::gl_window* window();
const std::string& skin_folder();

}  // namespace ulra::tolvi::bench
