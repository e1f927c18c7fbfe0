#pragma once
// The output window of the main job: clears to the configured colour, draws
// the product's name with the texture font and, in front, the toolkit's
// skinned panel (demo_ui.h) that the operator drives with the pointer and
// the keyboard. Runs for a bounded number of frames or seconds (or until
// the window is closed); in a bounded run the panel's pop-up is opened and
// closed by the demo script, by clicks through the toolkit's pointer entry.
//
// The last frame is measured before it is presented and logged: frames
// drawn, the centre pixel, the pixels the name changed in its band and the
// pixels the toolkit drew over its panel.
//
// Thread contract: the calling thread creates the window, pumps its input
// and draws; the toolkit root is used on it and destroyed at the end (its
// pictures and programs go with the window's context).

#include <string>

#include "ulra/gl/demo_window.h"

namespace kaveli {

// 0 after the frames were drawn (or the window was closed), 1 when no X
// display or GL context could be had. `skin_folder` holds the skin's PNG
// pictures; a missing picture is reported and its item drawn without it.
int run_output_window(const ulra::gl::demo_window_options& options, const std::string& skin_folder);

}  // namespace kaveli
