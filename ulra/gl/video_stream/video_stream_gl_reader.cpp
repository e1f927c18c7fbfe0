#include "ulra/gl/video_stream/video_stream_gl_reader.h"

#include <GL/glew.h>

#include "ulra/gl/framebuffer.h"

namespace ulra::gl {

bool video_stream_gl_reader::read_gl(const std::string& name, const texture_provider& provider) {
  server_.add_stream(name);
  if (!server_.is_requested(name)) return false;
  texture_rectangle* source = provider ? provider() : nullptr;
  if (!source || !source->is_valid()) return false;
  const auto [c, d] = server_.requested_size(name, source->width(), source->height());
  // Only requests without a size so far: nothing to read at.
  if (c <= 0 || d <= 0) return false;

  readback& state = readbacks_[name];
  const std::int32_t bytes = c * d * 3;
  // A new shape starts the ring over even at the same byte count: the
  // pixels of the call before were read at the old one. The target the
  // source is drawn into lives as long as its shape, not one frame.
  if (!state.ring || state.width != c || state.height != d) {
    state.target = std::make_unique<texture_rectangle>(true);
    state.target->put_data(c, d, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
    state.ring = gl_pbo::create_shared(bytes, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    state.width = c;
    state.height = d;
    state.primed = state.ready = false;
  }
  {
    framebuffer fb(0, true);
    fb.bind();
    fb.attach(*state.target);
    fb.push_viewport(0, 0, c, d);
    source->draw(0.0f, 0.0f, 1.0f, 1.0f, true);

    state.ring->bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, c, d, GL_RGB, GL_UNSIGNED_BYTE, nullptr);  // into the bound buffer
    add_read_statistics(static_cast<double>(bytes) / 1048576.0);
    state.ring->unbind();
    state.ring->next();
    if (!state.primed) {
      state.primed = true;
    } else {
      state.ready = true;
    }
    fb.pop_viewport();
    fb.unbind();
  }
  if (!state.ready) return false;
  // The current buffer of the ring now holds the previous call's pixels.
  const auto* pixels = static_cast<const std::uint8_t*>(state.ring->map(GL_READ_ONLY));
  const bool stored = pixels && server_.update_stream_picture(name, c, d, pixels);
  state.ring->unmap();
  return stored;
}

bool video_stream_gl_reader::read_gl(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height) {
  server_.add_stream(name);
  if (!server_.is_requested(name) || width <= 0 || height <= 0) return false;
  texture_rectangle region(true);
  region.read_gl_buffer(x, y, width, height, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
  server_.set_stream_region(name, x, y, width, height);
  return read_gl(name, [&] { return &region; });
}

}  // namespace ulra::gl
