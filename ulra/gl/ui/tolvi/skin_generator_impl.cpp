#include "ulra/gl/ui/tolvi/skin_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <vector>

#include "ulra/gl/ui/tolvi/skin.h"
#include "ulra/string_utils.h"
#include "ulra/system/png_file.h"

namespace ulra::tolvi {

namespace {

// Pixels per UI pixel: the skin's default UI scale.
constexpr float k_scale = 4.0f;

struct vec {
  float x, y;
};
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y}; }
vec operator*(vec a, float s) { return {a.x * s, a.y * s}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y; }
float length(vec a) { return std::sqrt(dot(a, a)); }

struct colour {
  float r, g, b, a;
};

// Signed distances in UI pixels (negative inside).
using shape = std::function<float(vec)>;

shape box(float x0, float y0, float x1, float y1, float radius = 0.0f) {
  return [=](vec p) {
    const vec c{(x0 + x1) / 2, (y0 + y1) / 2};
    const vec h{(x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius};
    const vec q{std::abs(p.x - c.x) - h.x, std::abs(p.y - c.y) - h.y};
    const vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}

shape circle(float cx, float cy, float r) {
  return [=](vec p) { return length(p - vec{cx, cy}) - r; };
}

shape ring(float cx, float cy, float r, float half_width) {
  return [=](vec p) { return std::abs(length(p - vec{cx, cy}) - r) - half_width; };
}

shape segment(vec a, vec b, float half_width) {
  return [=](vec p) {
    const vec pa = p - a, ba = b - a;
    const float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.0f, 1.0f);
    return length(pa - ba * h) - half_width;
  };
}

shape triangle(vec a, vec b, vec c) {
  return [=](vec p) {
    const vec e0 = b - a, e1 = c - b, e2 = a - c;
    const vec v0 = p - a, v1 = p - b, v2 = p - c;
    auto part = [](vec v, vec e) { return v - e * std::clamp(dot(v, e) / dot(e, e), 0.0f, 1.0f); };
    const vec pq0 = part(v0, e0), pq1 = part(v1, e1), pq2 = part(v2, e2);
    const float s = (e0.x * e2.y - e0.y * e2.x) > 0 ? 1.0f : -1.0f;
    const float d = std::min({dot(pq0, pq0), dot(pq1, pq1), dot(pq2, pq2)});
    const float inside = std::min({s * (v0.x * e0.y - v0.y * e0.x), s * (v1.x * e1.y - v1.y * e1.x),
                                   s * (v2.x * e2.y - v2.y * e2.x)});
    return -std::sqrt(d) * (inside > 0 ? 1.0f : -1.0f);
  };
}

shape unite(shape a, shape b) {
  return [=](vec p) { return std::min(a(p), b(p)); };
}

// A picture being drawn, premultiplied, in UI pixels.
class canvas {
 public:
  canvas(float ui_width, float ui_height, float scale)
      : scale_(scale),
        width_(static_cast<std::int32_t>(ui_width * scale)),
        height_(static_cast<std::int32_t>(ui_height * scale)),
        pixels_(static_cast<std::size_t>(width_ * height_), colour{0, 0, 0, 0}) {}

  float width() const { return static_cast<float>(width_) / scale_; }
  float height() const { return static_cast<float>(height_) / scale_; }

  // Paints the shape over what is there; the edge is anti-aliased over one
  // pixel.
  void fill(const shape& s, const std::function<colour(vec)>& paint) {
    for (std::int32_t y = 0; y < height_; ++y)
      for (std::int32_t x = 0; x < width_; ++x) {
        const vec p{(static_cast<float>(x) + 0.5f) / scale_, (static_cast<float>(y) + 0.5f) / scale_};
        const float cover = std::clamp(0.5f - s(p) * scale_, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        const colour c = paint(p);
        const float a = c.a * cover;
        colour& d = pixels_[static_cast<std::size_t>(y * width_ + x)];
        d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
      }
  }
  void fill(const shape& s, colour c) {
    fill(s, [c](vec) { return c; });
  }

  picture<std::uint8_t, 4> to_picture() const {
    picture<std::uint8_t, 4> out(width_, height_);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      const colour& c = pixels_[i];
      const float a = c.a;
      auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      std::uint8_t* p = out.data() + i * 4;
      p[0] = byte(a > 0 ? c.r / a : 0);
      p[1] = byte(a > 0 ? c.g / a : 0);
      p[2] = byte(a > 0 ? c.b / a : 0);
      p[3] = byte(a);
    }
    return out;
  }

 private:
  float scale_;
  std::int32_t width_, height_;
  std::vector<colour> pixels_;
};

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// The look of a state read from the file name.
enum class look { free, hover, active };

look look_of(const std::string& name) {
  if (has(name, "_selected") || has(name, "_on") || has(name, "_hover_kaveli")) return look::active;
  if (has(name, "_hover") || has(name, "_mouse_over")) return look::hover;
  return look::free;
}

constexpr colour k_accent{0.5372f, 0.2313f, 0.2313f, 1.0f};

colour symbol_colour(look l) {
  switch (l) {
    case look::active: return {1.0f, 0.62f, 0.38f, 1.0f};
    case look::hover: return {1.0f, 1.0f, 1.0f, 1.0f};
    default: return {0.85f, 0.85f, 0.85f, 1.0f};
  }
}

std::function<colour(vec)> vertical_gradient(colour top, colour bottom, float height) {
  return [=](vec p) {
    const float t = std::clamp(p.y / height, 0.0f, 1.0f);
    return colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                  top.a + (bottom.a - top.a) * t};
  };
}

colour scaled(colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Face of a push button: a rounded body with a light top edge.
void draw_button_face(canvas& c, look l) {
  const float w = c.width(), h = c.height();
  const colour base = l == look::active ? k_accent : (l == look::hover ? colour{0.36f, 0.36f, 0.38f, 1} : colour{0.26f, 0.26f, 0.28f, 1});
  c.fill(box(0.5f, 0.5f, w - 0.5f, h - 0.5f, 3.0f), scaled(base, 0.55f));
  c.fill(box(1.0f, 1.0f, w - 1.0f, h - 1.0f, 2.5f), vertical_gradient(scaled(base, 1.35f), scaled(base, 0.85f), h));
}

// The symbols of the icon pictures, on a 16 x 16 UI-pixel square.
void draw_arrow(canvas& c, colour k, float angle_degrees) {
  const float a = angle_degrees * 3.14159265f / 180.0f;
  auto rot = [a](float x, float y) {
    return vec{8 + x * std::cos(a) - y * std::sin(a), 8 + x * std::sin(a) + y * std::cos(a)};
  };
  c.fill(triangle(rot(4.5f, 0), rot(-3.5f, -5), rot(-3.5f, 5)), k);
}

void draw_symbol(canvas& c, const std::string& name, colour k) {
  auto in = [&](const char* part) { return has(name, part); };
  if (in("grid_color")) return;
  if (in("transparent")) return;
  if (in("close") || in("cancel") || in("stopcancel") || in("not_valid") || in("delete") || in("error")) {
    c.fill(unite(segment({4, 4}, {12, 12}, 1.1f), segment({12, 4}, {4, 12}, 1.1f)), k);
  } else if (in("maximize") || in("fit_screen") || in("crop")) {
    c.fill([](vec p) { return std::max(box(3.5f, 3.5f, 12.5f, 12.5f)(p), -box(5, 6, 11, 11)(p)); }, k);
  } else if (in("minimize") || in("minus")) {
    c.fill(box(3.5f, 9.5f, 12.5f, 11.5f, 0.5f), k);
  } else if (in("plus") || in("new") || in("create")) {
    c.fill(unite(box(7, 3, 9, 13, 0.5f), box(3, 7, 13, 9, 0.5f)), k);
  } else if (in("check") || name == "valid.png") {
    c.fill(unite(segment({3.5f, 8.5f}, {6.5f, 11.5f}, 1.2f), segment({6.5f, 11.5f}, {12.5f, 4.0f}, 1.2f)), k);
  } else if (in("pause")) {
    c.fill(unite(box(4, 3, 7, 13, 0.5f), box(9, 3, 12, 13, 0.5f)), k);
  } else if (in("record")) {
    c.fill(circle(8, 8, 5), colour{0.85f, 0.15f, 0.12f, 1});
  } else if (in("stop")) {
    c.fill(box(4, 4, 12, 12, 1), k);
  } else if (in("play") || in("next") || in("right") || in("go") || in("triangle_closed") || in("forward")) {
    draw_arrow(c, k, 0);
    if (in("next_frame") || in("next_strobe") || in("next_region")) c.fill(box(12, 3, 13.5f, 13), k);
  } else if (in("previous") || in("left") || in("back")) {
    draw_arrow(c, k, 180);
    if (in("previous_frame") || in("previous_strobe") || in("previous_region")) c.fill(box(2.5f, 3, 4, 13), k);
  } else if (in("up") || in("go_to_top") || in("import")) {
    draw_arrow(c, k, -90);
  } else if (in("down") || in("triangle_opened") || in("export")) {
    draw_arrow(c, k, 90);
  } else if (in("warning")) {
    c.fill(triangle({8, 2}, {14.5f, 14}, {1.5f, 14}), colour{0.95f, 0.75f, 0.2f, 1});
    c.fill(unite(box(7.2f, 6, 8.8f, 10.5f, 0.4f), circle(8, 12.2f, 0.9f)), colour{0.1f, 0.1f, 0.1f, 1});
  } else if (in("lock")) {
    c.fill(ring(8, 6.5f, 2.8f, 0.8f), k);
    c.fill(box(4, 7, 12, 13.5f, 1), k);
  } else if (in("eye")) {
    c.fill([](vec p) { return length(vec{(p.x - 8) / 6.5f, (p.y - 8) / 3.8f}) - 1.0f; }, k);
    c.fill(circle(8, 8, 2), colour{0.1f, 0.1f, 0.1f, 1});
  } else if (in("resize")) {
    c.fill(unite(segment({13, 6}, {6, 13}, 0.7f), segment({13, 10}, {10, 13}, 0.7f)), k);
  } else if (in("pin")) {
    c.fill(unite(circle(8, 6, 3), segment({8, 8}, {8, 14}, 0.8f)), k);
  } else if (in("refresh") || in("synch") || in("loop") || in("ring") || in("rotat") || in("pingpong")) {
    c.fill(ring(8, 8, 4.5f, 1.0f), k);
    c.fill(triangle({12.5f, 5.5f}, {14.5f, 9.5f}, {10.5f, 9.5f}), k);
  } else if (in("folder")) {
    c.fill(unite(box(2, 5, 14, 13, 1), box(2, 3.5f, 7, 6, 0.8f)), k);
  } else if (in("file")) {
    c.fill([](vec p) { return std::max(box(4, 2, 12, 14, 0.8f)(p), -box(6, 5, 10, 5.8f)(p)); }, k);
  } else if (in("star")) {
    c.fill(unite(triangle({8, 1.5f}, {12, 13}, {4, 13}), triangle({2, 6}, {14, 6}, {8, 11})), k);
  } else if (in("link") || in("chain")) {
    c.fill(unite(ring(6, 8, 2.5f, 0.8f), ring(10, 8, 2.5f, 0.8f)), k);
  } else if (in("menu_bars") || in("align") || in("sort") || in("lines") || in("row_major") || in("col_major")) {
    c.fill(unite(unite(box(3, 3.5f, 13, 5), box(3, 7.25f, 13, 8.75f)), box(3, 11, 13, 12.5f)), k);
  } else if (in("grid")) {
    c.fill(unite(unite(box(5.2f, 2, 6.2f, 14), box(9.8f, 2, 10.8f, 14)), unite(box(2, 5.2f, 14, 6.2f), box(2, 9.8f, 14, 10.8f))), k);
  } else if (in("power") || in("offline")) {
    c.fill([](vec p) { return std::max(ring(8, 8.5f, 4.5f, 0.9f)(p), -box(6.5f, 1, 9.5f, 7)(p)); }, k);
    c.fill(box(7.2f, 2, 8.8f, 8.5f, 0.5f), k);
  } else if (in("help")) {
    c.fill(ring(8, 8, 6, 0.8f), k);
    c.fill(unite(box(7.2f, 7.5f, 8.8f, 10.5f, 0.4f), circle(8, 12.2f, 0.9f)), k);
    c.fill([](vec p) { return std::max(ring(8, 6, 2.2f, 0.8f)(p), p.y - 6.5f); }, k);
  } else {
    // A generic mark: a framed square with a dot, so a control without a
    // picture of its own still shows where it is.
    c.fill([](vec p) { return std::max(box(2.5f, 2.5f, 13.5f, 13.5f, 2)(p), -box(4, 4, 12, 12, 1)(p)); }, k);
    c.fill(circle(8, 8, 2.2f), k);
  }
}

}  // namespace

picture<std::uint8_t, 4> draw_skin_picture(const std::string& file_name) {
  const look l = look_of(file_name);
  auto in = [&](const char* part) { return has(file_name, part); };

  if (file_name == "grid_color.png") {
    // Loaded at scale 1: a 16 x 16 checker of two greys behind colours.
    canvas c(16, 16, 1.0f);
    c.fill(box(0, 0, 16, 16), colour{0.6f, 0.6f, 0.6f, 1});
    c.fill(unite(box(0, 0, 8, 8), box(8, 8, 16, 16)), colour{0.85f, 0.85f, 0.85f, 1});
    return c.to_picture();
  }
  if (file_name == "transparent.png") {
    canvas c(4, 4, k_scale);
    return c.to_picture();
  }
  if (in("widget_bar_rectangle") || in("widget_invalid_bar_rectangle")) {
    // Title bar: stretched across the container; a soft vertical gradient.
    canvas c(64, 16, k_scale);
    colour top = l == look::active ? colour{0.55f, 0.55f, 0.6f, 1} : colour{0.42f, 0.42f, 0.45f, 1};
    if (in("invalid")) top = {0.6f, 0.25f, 0.22f, 1};
    c.fill(box(0, 0, 64, 16), vertical_gradient(top, scaled(top, 0.6f), 16));
    c.fill(box(0, 15, 64, 16), scaled(top, 0.4f));
    return c.to_picture();
  }
  if (in("widget_bar_round")) {
    canvas c(64, 16, k_scale);
    const colour top = l == look::active ? colour{0.55f, 0.55f, 0.6f, 1} : colour{0.42f, 0.42f, 0.45f, 1};
    c.fill(box(0, 0, 64, 16, 4), vertical_gradient(top, scaled(top, 0.6f), 16));
    return c.to_picture();
  }
  if (in("widget_scroll")) {
    canvas c(8, 32, k_scale);
    const colour k = l == look::active ? colour{0.85f, 0.85f, 0.9f, 1} : colour{0.6f, 0.6f, 0.65f, 1};
    c.fill(box(1, 1, 7, 31, 3), k);
    return c.to_picture();
  }
  if (file_name.rfind("button_free", 0) == 0 || file_name.rfind("button_hover", 0) == 0 ||
      file_name.rfind("button_selected", 0) == 0) {
    canvas c(32, 16, k_scale);
    draw_button_face(c, l);
    return c.to_picture();
  }
  if (in("combo")) {
    canvas c(32, 16, k_scale);
    draw_button_face(c, l);
    c.fill(triangle({24, 6}, {30, 6}, {27, 10.5f}), symbol_colour(l));
    return c.to_picture();
  }
  canvas c(16, 16, k_scale);
  if (in("widget_close") || in("widget_minimize") || in("widget_maximize")) {
    // Window buttons sit on the title bar: a round face behind the symbol.
    c.fill(circle(8, 8, 7), l == look::active ? k_accent : colour{0.2f, 0.2f, 0.22f, 0.9f});
  } else if (in("_square")) {
    c.fill(box(1, 1, 15, 15, 2), l == look::active ? k_accent : colour{0.25f, 0.25f, 0.27f, 1});
  }
  draw_symbol(c, file_name, symbol_colour(l));
  return c.to_picture();
}

status_t write_default_skin(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return {1, "Cannot create the skin folder \"" + folder + "\": " + ec.message()};
  std::set<std::string> done;
  for (const skin_file& f : skin_files()) {
    if (!done.insert(f.file).second) continue;
    status_t saved = system::save_png(string_utils::join_path(folder, f.file), draw_skin_picture(f.file));
    if (!saved.ok()) return saved;
  }
  return {0, ""};
}

}  // namespace ulra::tolvi
