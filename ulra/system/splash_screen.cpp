#include "ulra/system/splash_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <thread>

#include "ulra/assert.h"
#include "ulra/system/desktop.h"
#include "ulra/system/message_pump.h"
#include "ulra/timing/clock.h"

namespace ulra::system {
namespace {

std::atomic<int> instance_count{0};

// Source-over of a premultiplied picture at (x, y), clipped to `target`.
void blend(bitmap& target, const bitmap& source, std::int32_t x, std::int32_t y) {
  for (std::int32_t row = 0; row < source.height; ++row) {
    const std::int32_t ty = y + row;
    if (ty < 0 || ty >= target.height) continue;
    const std::uint8_t* s = source.row(row);
    std::uint8_t* t = target.row(ty);
    for (std::int32_t col = 0; col < source.width; ++col) {
      const std::int32_t tx = x + col;
      if (tx < 0 || tx >= target.width) continue;
      const std::uint8_t* sp = s + col * 4;
      std::uint8_t* tp = t + tx * 4;
      const unsigned keep = 255u - sp[3];
      for (int c = 0; c < 4; ++c) tp[c] = static_cast<std::uint8_t>(sp[c] + (tp[c] * keep + 127) / 255);
    }
  }
}

// UTF-8 to code points; a stray byte stands for itself.
std::vector<char32_t> code_points(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
      extra = 0;
      c = b;
    }
    for (int k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string font_file(const std::string& face, bool bold, bool italic, int& index) {
  index = 0;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.empty() ? "sans" : face.c_str()));
  if (pattern == nullptr) return {};
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  if (match != nullptr) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
      path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

}  // namespace

std::uint8_t fade_in_alpha(std::int64_t elapsed_ms, std::int64_t duration_ms) {
  if (duration_ms <= 0) return 255;
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(elapsed_ms * 255 / duration_ms, 0, 255));
}

std::uint8_t fade_out_alpha(std::int64_t elapsed_ms, std::int64_t duration_ms) {
  if (duration_ms <= 0) return 0;
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(255 - elapsed_ms * 255 / duration_ms, 0, 255));
}

std::int64_t fade_out_start(std::int64_t fade_start, std::int64_t duration_ms, std::int64_t now) {
  const std::int64_t remaining = fade_start + duration_ms - now;
  return remaining <= 0 ? now : now - remaining;
}

void centre_on(const splash_rect& monitor, std::int32_t width, std::int32_t height, std::int32_t& x, std::int32_t& y) {
  x = monitor.left + (monitor.right - monitor.left - width) / 2;
  y = monitor.top + (monitor.bottom - monitor.top - height) / 2;
}

struct splash_screen::text_item {
  std::string name;
  std::string text;
  FT_Face font = nullptr;  // owned
  std::string face;
  std::int32_t pixel_height = 0;
  splash_rect rect;
  std::uint8_t red = 0, green = 0, blue = 0;
  std::int32_t horizontal = 0, vertical = 0;
  bool multi_line = false;
  std::uint32_t style = 0;
  ~text_item() {
    if (font != nullptr) FT_Done_Face(font);
  }
};

struct splash_screen::image_item {
  std::string name;
  splash_rect rect;
  std::unique_ptr<bitmap> picture;
};

struct splash_screen::window_state {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  Atom opacity = 0;  // _NET_WM_WINDOW_OPACITY
  bool mapped = false;
  event_source_registration events;
  ~window_state() {
    events.reset();
    if (display == nullptr) return;
    if (gc != nullptr) XFreeGC(display, gc);
    if (window != 0) XDestroyWindow(display, window);
    if (colormap != 0) XFreeColormap(display, colormap);
    XCloseDisplay(display);
  }
};

splash_screen::splash_screen() {
  if (instance_count.fetch_add(1) > 0) {
    ULRA_ASSERT_MSG(false, "Cannot have 2 instances of splash_screen.");
    disabled_ = true;
  }
}

splash_screen::~splash_screen() {
  texts_.clear();
  window_.reset();
  if (instance_count.fetch_sub(1) != 1) ULRA_ASSERT_MSG(false, "Cannot have 2 instances of splash_screen.");
  images_.clear();
  if (fonts_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(fonts_));
}

bool splash_screen::set_background(const std::string& module_folder, const resource_name& name, resource_type type) {
  if (disabled_) return false;
  background_ = load_image_resource(module_folder, name, type);
  return background_ != nullptr;
}

void splash_screen::add_image(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height) {
  if (disabled_) return;
  auto item = std::make_unique<image_item>();
  item->name = name;
  item->rect = {x, y, x + width, y + height};
  images_.push_back(std::move(item));
}

bool splash_screen::set_image(const std::string& name, const std::string& module_folder, const resource_name& resource,
                              resource_type type) {
  auto found = std::find_if(images_.begin(), images_.end(), [&](const auto& item) { return item->name == name; });
  if (found == images_.end()) return false;
  (*found)->picture = load_image_resource(module_folder, resource, type);
  redraw();
  pump();
  return (*found)->picture != nullptr;
}

void splash_screen::add_text(const std::string& name, float red, float green, float blue, float,
                             const std::string& face, std::int32_t height, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t box_height, std::int32_t horizontal,
                             std::int32_t vertical, bool multi_line, std::uint32_t style) {
  if (disabled_) return;
  auto item = std::make_unique<text_item>();
  item->name = name;
  item->face = face;
  item->pixel_height = std::abs(height);
  item->rect = {x, y, x + width, y + box_height};
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  item->red = byte(red);
  item->green = byte(green);
  item->blue = byte(blue);
  item->horizontal = horizontal;
  item->vertical = vertical;
  item->multi_line = multi_line;
  item->style = style;
  if (fonts_ == nullptr) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) fonts_ = library;
  }
  int index = 0;
  const std::string file = font_file(face, style & text_style_bold, style & text_style_italic, index);
  if (fonts_ != nullptr && !file.empty() &&
      FT_New_Face(static_cast<FT_Library>(fonts_), file.c_str(), index, &item->font) == 0) {
    FT_Set_Pixel_Sizes(item->font, 0, static_cast<FT_UInt>(std::max(1, item->pixel_height)));
  } else {
    item->font = nullptr;
  }
  texts_.push_back(std::move(item));
}

void splash_screen::set_text(const std::string& name, const std::string& text) {
  auto found = std::find_if(texts_.begin(), texts_.end(), [&](const auto& item) { return item->name == name; });
  if (found == texts_.end()) return;
  (*found)->text = text;
  redraw();
  pump();
}

void splash_screen::draw_text(bitmap& picture, text_item& item) {
  if (item.font == nullptr) return;
  const std::int32_t width = item.rect.right - item.rect.left;
  const std::int32_t height = item.rect.bottom - item.rect.top;
  if (item.rect.empty()) {
    ULRA_ASSERT_MSG(false, "Unexpected invalid/empty rect.");
    return;
  }
  FT_Face font = item.font;
  auto advance = [font](char32_t c) -> std::int32_t {
    if (FT_Load_Char(font, c, FT_LOAD_DEFAULT) != 0) return 0;
    return static_cast<std::int32_t>(font->glyph->advance.x >> 6);
  };
  auto measure = [&](const std::vector<char32_t>& line) {
    std::int32_t w = 0;
    for (char32_t c : line) w += advance(c);
    return w;
  };

  // Lines: words wrapped at the box width, or one line ended by "..." after
  // the last word that fits.
  std::vector<std::vector<char32_t>> lines;
  const std::vector<char32_t> all = code_points(item.text);
  std::vector<std::vector<char32_t>> paragraphs(1);
  for (char32_t c : all) {
    if (c == U'\n' && item.multi_line) {
      paragraphs.emplace_back();
    } else {
      paragraphs.back().push_back(c == U'\n' ? U' ' : c);
    }
  }
  for (const auto& paragraph : paragraphs) {
    if (!item.multi_line) {
      std::vector<char32_t> line = paragraph;
      if (measure(line) > width) {
        const std::vector<char32_t> dots = {U'.', U'.', U'.'};
        while (!line.empty()) {
          auto space = std::find(line.rbegin(), line.rend(), U' ');
          line.erase(space == line.rend() ? line.end() - 1 : (space + 1).base(), line.end());
          std::vector<char32_t> candidate = line;
          candidate.insert(candidate.end(), dots.begin(), dots.end());
          if (measure(candidate) <= width) break;
        }
        line.insert(line.end(), dots.begin(), dots.end());
      }
      lines.push_back(std::move(line));
      continue;
    }
    std::vector<char32_t> line, word;
    auto flush_word = [&] {
      std::vector<char32_t> candidate = line;
      if (!candidate.empty()) candidate.push_back(U' ');
      candidate.insert(candidate.end(), word.begin(), word.end());
      if (!line.empty() && measure(candidate) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      word.clear();
    };
    for (char32_t c : paragraph) {
      if (c == U' ') {
        flush_word();
      } else {
        word.push_back(c);
      }
    }
    flush_word();
    lines.push_back(line);
  }

  // Coverage of the box, then the item's colour premultiplied by it.
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height, 0);
  const std::int32_t line_height = static_cast<std::int32_t>(font->size->metrics.height >> 6);
  const std::int32_t ascender = static_cast<std::int32_t>(font->size->metrics.ascender >> 6);
  const std::int32_t total = line_height * static_cast<std::int32_t>(lines.size());
  std::int32_t top = item.vertical == 0 ? height - total : item.vertical == 1 ? (height - total) / 2 : 0;
  auto mark = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t& cell = coverage[static_cast<std::size_t>(y) * width + x];
    cell = std::max(cell, value);
  };
  for (const auto& line : lines) {
    const std::int32_t line_width = measure(line);
    std::int32_t pen = item.horizontal == 1 ? (width - line_width) / 2 : item.horizontal == 2 ? width - line_width : 0;
    const std::int32_t baseline = top + ascender;
    const std::int32_t line_start = pen;
    for (char32_t c : line) {
      if (FT_Load_Char(font, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = font->glyph;
      const FT_Bitmap& glyph_bitmap = glyph->bitmap;
      for (unsigned row = 0; row < glyph_bitmap.rows; ++row) {
        for (unsigned col = 0; col < glyph_bitmap.width; ++col) {
          mark(pen + glyph->bitmap_left + static_cast<std::int32_t>(col),
               baseline - glyph->bitmap_top + static_cast<std::int32_t>(row),
               glyph_bitmap.buffer[static_cast<std::size_t>(row) * std::abs(glyph_bitmap.pitch) + col]);
        }
      }
      pen += static_cast<std::int32_t>(glyph->advance.x >> 6);
    }
    const std::int32_t thickness = std::max(1, item.pixel_height / 14);
    for (std::int32_t t = 0; t < thickness; ++t) {
      for (std::int32_t x = line_start; x < pen; ++x) {
        if (item.style & text_style_underline) mark(x, baseline + 1 + t, 255);
        if (item.style & text_style_strike_out) mark(x, baseline - ascender / 3 + t, 255);
      }
    }
    top += line_height;
  }
  bitmap layer;
  layer.width = width;
  layer.height = height;
  layer.stride = width * 4;
  layer.pixels.resize(static_cast<std::size_t>(layer.stride) * height);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const unsigned c = coverage[i];
    layer.pixels[i * 4 + 0] = static_cast<std::uint8_t>((item.blue * c + 128) >> 8);
    layer.pixels[i * 4 + 1] = static_cast<std::uint8_t>((item.green * c + 128) >> 8);
    layer.pixels[i * 4 + 2] = static_cast<std::uint8_t>((item.red * c + 128) >> 8);
    layer.pixels[i * 4 + 3] = static_cast<std::uint8_t>(c);
  }
  blend(picture, layer, item.rect.left, item.rect.top);
}

bitmap splash_screen::compose() {
  bitmap picture;
  if (background_ == nullptr) return picture;
  picture = *background_;
  for (auto& item : texts_) draw_text(picture, *item);
  for (auto& item : images_) {
    if (item->picture != nullptr) blend(picture, *item->picture, item->rect.left, item->rect.top);
  }
  return picture;
}

bool splash_screen::has_window() const {
  return window_ != nullptr && window_->window != 0;
}

bool splash_screen::redraw() {
  if (!has_window()) return false;
  window_state& w = *window_;
  bitmap picture = compose();
  if (picture.width <= 0 || picture.height <= 0) return false;

  // Centred on the monitor that holds the desktop's origin, else the first.
  splash_rect monitor{0, 0, DisplayWidth(w.display, DefaultScreen(w.display)),
                      DisplayHeight(w.display, DefaultScreen(w.display))};
  int count = 0;
  if (XRRMonitorInfo* monitors = XRRGetMonitors(w.display, DefaultRootWindow(w.display), True, &count)) {
    for (int i = count - 1; i >= 0; --i) {
      const XRRMonitorInfo& m = monitors[i];
      const bool origin = m.x <= 0 && m.y <= 0 && m.x + m.width > 0 && m.y + m.height > 0;
      if (origin || i == 0) monitor = {m.x, m.y, m.x + m.width, m.y + m.height};
      if (origin) break;
    }
    XRRFreeMonitors(monitors);
  }
  std::int32_t x = 0, y = 0;
  centre_on(monitor, picture.width, picture.height, x, y);
  XMoveResizeWindow(w.display, w.window, x, y, static_cast<unsigned>(picture.width),
                    static_cast<unsigned>(picture.height));
  set_opacity();
  XImage* image = XCreateImage(w.display, w.visual, static_cast<unsigned>(w.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(picture.pixels.data()), static_cast<unsigned>(picture.width),
                               static_cast<unsigned>(picture.height), 32, picture.stride);
  if (image == nullptr) return ULRA_ASSERT_MSG(false, "UpdateLayeredWindow() failed.");
  XPutImage(w.display, w.window, w.gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.width),
            static_cast<unsigned>(picture.height));
  image->data = nullptr;  // the picture's own buffer
  XDestroyImage(image);
  XFlush(w.display);
  return true;
}

// Opacity through the compositor's property: 0xFFFFFFFF is opaque. A fade
// step changes only this; the picture stays as the last redraw left it.
void splash_screen::set_opacity() {
  window_state& w = *window_;
  const unsigned long opacity = static_cast<unsigned long>(alpha_) * 0xFFFFFFFFul / 255;
  XChangeProperty(w.display, w.window, w.opacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&opacity), 1);
  XFlush(w.display);
}

void splash_screen::pump() {
  dispatch_pending_messages();
  std::this_thread::yield();
}

void splash_screen::show() {
  if (disabled_) return;
  faded_out_ = false;
  if (!has_window()) {
    auto w = std::make_unique<window_state>();
    w->display = XOpenDisplay(nullptr);
    if (w->display == nullptr) {
      ULRA_ASSERT_MSG(false, "Failed to create splash_screen window.");
      return;
    }
    const int screen = DefaultScreen(w->display);
    XVisualInfo info{};
    XSetWindowAttributes attributes{};
    unsigned long mask = CWOverrideRedirect | CWEventMask | CWBorderPixel | CWBackPixel;
    if (XMatchVisualInfo(w->display, screen, 32, TrueColor, &info)) {
      w->visual = info.visual;
      w->depth = 32;
      w->colormap = XCreateColormap(w->display, RootWindow(w->display, screen), info.visual, AllocNone);
      attributes.colormap = w->colormap;
      mask |= CWColormap;
    } else {
      w->visual = DefaultVisual(w->display, screen);
      w->depth = DefaultDepth(w->display, screen);
    }
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask;
    w->window = XCreateWindow(w->display, RootWindow(w->display, screen), 0, 0, 1, 1, 0, w->depth, InputOutput,
                              w->visual, mask, &attributes);
    if (w->window == 0 || w->depth < 24) {
      ULRA_ASSERT_MSG(false, "Failed to create splash_screen window.");
      return;
    }
    const Atom type = XInternAtom(w->display, "_NET_WM_WINDOW_TYPE", False);
    const Atom splash = XInternAtom(w->display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    XChangeProperty(w->display, w->window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&splash), 1);
    XStoreName(w->display, w->window, "OSK_SplashScreen");
    w->gc = XCreateGC(w->display, w->window, 0, nullptr);
    w->opacity = XInternAtom(w->display, "_NET_WM_WINDOW_OPACITY", False);
    // Repaint on exposure whenever this thread pumps.
    Display* display = w->display;
    w->events = add_event_source([this, display]() -> std::uint32_t {
      std::uint32_t handled = 0;
      bool exposed = false;
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        exposed = exposed || event.type == Expose;
        ++handled;
      }
      if (exposed) redraw();
      return handled;
    });
    window_ = std::move(w);
  }
  // Without a compositor there is no opacity to fade: it shows at once.
  const bool fade = is_composition_enabled();
  alpha_ = fade ? 0 : 255;
  redraw();
  XMapRaised(window_->display, window_->window);
  window_->mapped = true;
  fade_start_ = timing::get_time_ms();
  redraw();
  while (alpha_ < 255) {
    alpha_ = fade_in_alpha(timing::get_time_ms() - fade_start_, fade_duration_ms);
    set_opacity();
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void splash_screen::hide() {
  if (disabled_ || !has_window()) {
    alpha_ = 0;
    faded_out_ = true;
    return;
  }
  if (!faded_out_) {
    const std::int64_t now = timing::get_time_ms();
    fade_start_ = fade_out_start(fade_start_, fade_duration_ms, now);
  }
  const bool fade = is_composition_enabled();
  while (alpha_ > 0) {
    alpha_ = fade ? fade_out_alpha(timing::get_time_ms() - fade_start_, fade_duration_ms) : 0;
    set_opacity();
    pump();
    if (alpha_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XUnmapWindow(window_->display, window_->window);
  XFlush(window_->display);
  window_->mapped = false;
  faded_out_ = true;
}

}  // namespace ulra::system
