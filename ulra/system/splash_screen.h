#pragma once
// The splash screen shown while the program starts: a background picture
// with named text items and named image items drawn over it, centred on the
// monitor at the desktop's origin, faded in over 300 ms when shown and out
// from its current opacity when hidden.
//
//   auto* splash = ulra::system::splash_screen::instance();
//   splash->set_background("", "SPLASH", ulra::system::resource_type_raw_data);
//   splash->add_text("progress", 1, 1, 1, 1, "Arial", 14, 20, 260, 360, 20, 0, 1, false, 0);
//   splash->show();
//   splash->set_text("progress", "Loading media...");   // redraws and pumps messages
//   splash->hide();
//   ulra::system::splash_screen::destroy();
//
// The window is an override-redirect X window (no frame, above the others),
// 32-bit ARGB where the server offers that visual so a compositor shows the
// per-pixel alpha; the picture is composed here (premultiplied BGRA, see
// bitmap.h) and put whole. Texts are drawn with FreeType from the font that
// fontconfig matches to the face (antialiased, premultiplied coverage).
// Fades need a compositor (the window's opacity property); without one the
// splash appears and disappears at once. Without a display nothing is shown
// and `show` returns at once; the composition still works.
//
// At most one instance may exist: a second one reports "Cannot have 2
// instances of splash_screen." and does nothing.
//
// Thread contract: everything runs on the thread that created the instance
// (the main thread). Its X events are handled while that thread pumps
// (ulra/system/message_pump.h), which `show`, `hide`, `set_text` and
// `set_image` do themselves.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/system/bitmap.h"
#include "ulra/system/image_resource.h"

namespace ulra::system {

// Style bits of text items.
inline constexpr std::uint32_t text_style_bold = 0x1;
inline constexpr std::uint32_t text_style_italic = 0x2;
inline constexpr std::uint32_t text_style_underline = 0x4;
inline constexpr std::uint32_t text_style_strike_out = 0x8;

// Opacity 0 to 255 of a fade `elapsed_ms` after its start.
std::uint8_t fade_in_alpha(std::int64_t elapsed_ms, std::int64_t duration_ms);
// Opacity of a fade-out `elapsed_ms` after its (shifted) start.
std::uint8_t fade_out_alpha(std::int64_t elapsed_ms, std::int64_t duration_ms);
// The start of a fade-out at `now`, so that it begins from the opacity the
// fade-in that started at `fade_start` has reached.
std::int64_t fade_out_start(std::int64_t fade_start, std::int64_t duration_ms, std::int64_t now);

struct splash_rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};
// The top-left corner of a picture centred on `monitor`.
void centre_on(const splash_rect& monitor, std::int32_t width, std::int32_t height, std::int32_t& x, std::int32_t& y);

class splash_screen : public singleton<splash_screen>, noncopyable {
 public:
  static constexpr std::int64_t fade_duration_ms = 300;

  splash_screen();
  ~splash_screen();

  // Loads the background (see image_resource.h); false when it did not load.
  bool set_background(const std::string& module_folder, const resource_name& name, resource_type type);

  void add_image(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // False when no item has that name or the image did not load (the item is
  // then empty).
  bool set_image(const std::string& name, const std::string& module_folder, const resource_name& resource,
                 resource_type type);

  // Colour components 0 to 1 (alpha is ignored); horizontal 1 centre, 2
  // right, else left; vertical 0 bottom, 1 centre, else top; a single-line
  // text that does not fit ends with "..." after its last whole word.
  void add_text(const std::string& name, float red, float green, float blue, float alpha, const std::string& face,
                std::int32_t height, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t box_height,
                std::int32_t horizontal, std::int32_t vertical, bool multi_line, std::uint32_t style);
  void set_text(const std::string& name, const std::string& text);

  // Returns when the fade-in is complete.
  void show();
  // Returns when the fade-out is complete.
  void hide();

  std::uint8_t alpha() const { return alpha_; }
  bool has_window() const;

  // The background with every text item and then every image item drawn
  // over it, in the order they were added.
  bitmap compose();

 private:
  struct text_item;
  struct image_item;
  struct window_state;

  bool redraw();
  void set_opacity();
  void draw_text(bitmap& picture, text_item& item);
  void pump();

  bool disabled_ = false;  // a second instance
  std::unique_ptr<bitmap> background_;
  std::vector<std::unique_ptr<text_item>> texts_;
  std::vector<std::unique_ptr<image_item>> images_;
  std::unique_ptr<window_state> window_;
  std::atomic<bool> faded_out_{false};
  std::int64_t fade_start_ = 0;
  std::uint8_t alpha_ = 0;
  void* fonts_ = nullptr;  // the FreeType library, created on the first text
};

}  // namespace ulra::system

namespace ulra::win32 {
using ulra::system::splash_screen;
}  // namespace ulra::win32
