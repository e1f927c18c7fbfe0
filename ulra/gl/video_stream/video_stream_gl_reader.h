#pragma once
// Reads views drawn with OpenGL back for the video stream server, only for
// streams a viewer asked for within the last second and only at the largest
// size asked for, fitted to the source's aspect ratio.
//
//   ulra::gl::video_stream_gl_reader reader(*ulra::socket::video_stream_server::instance());
//   reader.read_gl("Output 1", [&] { return &output_texture; });     // each frame, GL thread
//   reader.read_gl("Desktop", 0, 0, 1920, 1080);                      // a framebuffer region
//
// The source is drawn at the requested size into a texture and read into a
// ring of two pixel-pack buffers, so the GL thread never waits for the
// transfer of the frame it just drew: each call publishes the pixels of the
// call before, and the first call after the ring is made or resized
// publishes nothing. Pixels are RGB rows from the bottom up, as GL reads
// them.
//
// Thread contract: one reader belongs to one GL thread and is used (and
// destroyed) only while that thread's context, or one sharing with it, is
// current. It has no lock of its own; the server it publishes to has.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/texture.h"
#include "ulra/socket/video_stream_server.h"

namespace ulra::gl {

class video_stream_gl_reader {
 public:
  using texture_provider = std::function<texture_rectangle*()>;

  explicit video_stream_gl_reader(ulra::socket::video_stream_server& server) : server_(server) {}

  // Publishes the provided texture as the stream's next picture (one call
  // late); true when a picture was stored. The provider is only called for
  // a requested stream.
  bool read_gl(const std::string& name, const texture_provider& provider);
  // Publishes that region of the current framebuffer and makes it the
  // stream's region for viewers' mouse actions.
  bool read_gl(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

 private:
  struct readback {
    std::shared_ptr<gl_pbo> ring;
    std::unique_ptr<texture_rectangle> target;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool primed = false;
    bool ready = false;
  };

  ulra::socket::video_stream_server& server_;
  std::map<std::string, readback> readbacks_;
};

}  // namespace ulra::gl
