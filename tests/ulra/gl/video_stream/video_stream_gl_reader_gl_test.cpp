// A view drawn with OpenGL under Xvfb is read back through the pixel-pack
// ring, published to a stream server and received, decoded, by a client on
// loopback (UDP unicast).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/free_port.h"
#include "support/wait.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/video_stream/video_stream_gl_reader.h"
#include "ulra/socket/video_stream_client.h"

namespace ulra::gl {
namespace {

class video_stream_gl_reader_gl_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new gl_window("video stream gl test", 0, 0, 64, 64, window_style_popup, false);
    window_->create_context(false, 0, true);
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window_->get_context().get_render_context(), nullptr) << "no GL context (is an X server running?)";
    if (gl_context::get_current_context() != &window_->get_context()) {
      ASSERT_TRUE(window_->get_context().make_current());
    }
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    std::string errors;
    EXPECT_FALSE(append_gl_errors(errors)) << errors;
  }
  static inline gl_window* window_ = nullptr;
};

ulra::socket::video_stream_endpoints loopback_endpoints() {
  const std::vector<int> ports = ulra::test::free_ports(3);
  EXPECT_EQ(ports.size(), 3u);
  ulra::socket::video_stream_endpoints e;
  e.broadcast_address = "127.0.0.1";  // first: whatever the ports, traffic stays on loopback
  if (ports.size() < 3) return e;
  e.frame_port = ports[0];
  e.request_port = ports[1];
  e.list_port = ports[2];
  return e;
}

TEST_F(video_stream_gl_reader_gl_test, a_drawn_view_reaches_a_viewer_at_the_requested_size) {
  using namespace ulra::socket;
  const auto e = loopback_endpoints();
  video_stream_server server(e);
  server.set_enabled(true);
  video_stream_gl_reader reader(server);

  // The source: 128 x 64, left half red, right half blue.
  rgb_picture pixels(128, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      std::uint8_t* p = pixels.data() + (y * 128 + x) * 3;
      p[0] = x < 64 ? 230 : 20;
      p[1] = 20;
      p[2] = x < 64 ? 20 : 230;
    }
  texture_rectangle source(true);
  source.put_data(128, 64, pixels.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);

  EXPECT_FALSE(reader.read_gl("view", [&] { return &source; })) << "nobody asked for the stream yet";

  video_stream_client client(false, e);
  client.set_mode(video_stream_mode::unicast);
  client.set_enabled(true);
  int published = 0;
  rgb_picture received;
  const bool arrived = ulra::test::wait_until(
      [&] {
        client.request_stream("view", 64, 32, 0.0, false);
        if (reader.read_gl("view", [&] { return &source; })) ++published;
        rgb_picture out;
        if (client.get_picture("view", out) < 0 || !out.data()) return false;
        received = std::move(out);
        return true;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(arrived);
  EXPECT_GE(published, 1);
  ASSERT_EQ(received.width(), 64) << "a 2:1 source asked for at 64 x 32";
  ASSERT_EQ(received.height(), 32);
  const std::uint8_t* left = received.data() + (16 * 64 + 8) * 3;
  const std::uint8_t* right = received.data() + (16 * 64 + 56) * 3;
  EXPECT_NEAR(left[0], 230, 30);
  EXPECT_NEAR(left[2], 20, 30);
  EXPECT_NEAR(right[0], 20, 30);
  EXPECT_NEAR(right[2], 230, 30);
}

// A source that turns from 2:1 to 1:2 keeps the byte count of its read-back
// (64 x 32 and 32 x 64): the call after the turn must not publish the pixels
// read at the old shape as a picture of the new one.
TEST_F(video_stream_gl_reader_gl_test, a_new_shape_at_the_same_byte_count_publishes_nothing_stale) {
  using namespace ulra::socket;
  const auto e = loopback_endpoints();
  video_stream_server server(e);
  video_stream_gl_reader reader(server);
  server.add_stream("view");
  socket_udp viewer(1);
  viewer.send_text("unicast <s>view</s><w>64</w><h>64</h>", e.request_port, "127.0.0.1");
  ASSERT_TRUE(ulra::test::wait_until([&] {
    server.update();
    return server.requested_size("view", 128, 64) == std::make_pair(64, 32);
  }, std::chrono::seconds(5)));

  texture_rectangle wide(true), tall(true);
  const std::vector<std::uint8_t> grey(128 * 64 * 3, 128);
  wide.put_data(128, 64, grey.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  tall.put_data(64, 128, grey.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  EXPECT_FALSE(reader.read_gl("view", [&] { return &wide; })) << "the first call only fills the ring";
  EXPECT_TRUE(reader.read_gl("view", [&] { return &wide; }));
  ASSERT_EQ(server.requested_size("view", 64, 128), std::make_pair(32, 64));
  EXPECT_FALSE(reader.read_gl("view", [&] { return &tall; })) << "the ring held 64 x 32 pixels";
  EXPECT_TRUE(reader.read_gl("view", [&] { return &tall; }));
}

}  // namespace
}  // namespace ulra::gl
