#pragma once
// The default skin, drawn by the program itself: every picture that
// `skin_files` names, as a small vector drawing (frames, buttons, check
// marks, arrows, title bars, window buttons, media symbols, ...) rendered
// with anti-aliasing and saved as PNG. The build runs it (the
// tolvi_skin_generator tool) to make the skin folder that ships with the
// program; tests run it into a temporary folder.
//
// Pictures are drawn at 4 pixels per UI pixel (the skin's default UI scale),
// except "grid_color.png", which is loaded at scale 1.
//
// Any thread; no GL.

#include <cstdint>
#include <string>

#include "ulra/picture.h"
#include "ulra/status.h"

namespace ulra::tolvi {

// The picture of one skin file name ("button_free.png"); every name gets a
// picture (a generic symbol when the name is not one the drawing knows).
picture<std::uint8_t, 4> draw_skin_picture(const std::string& file_name);

// Writes every picture of the skin into `folder` (created when missing).
// Stops at the first file that cannot be saved and says which.
status_t write_default_skin(const std::string& folder);

}  // namespace ulra::tolvi
