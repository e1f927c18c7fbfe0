// A video stream server and a client in one process: the client hears the
// stream list, asks for a stream, receives its picture by TCP, UDP unicast
// (loopback) or UDP multicast (inside a private network namespace), decodes
// it within the JPEG tolerance, and its mouse messages reach the server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hub_test_support.h"
#include "support/free_port.h"
#include "support/report_capture.h"
#include "support/wait.h"
#include "ulra/timing/clock.h"
#include "ulra/socket/video_stream_client.h"
#include "ulra/socket/video_stream_server.h"

namespace ulra::socket {
namespace {

rgb_picture test_card(std::int32_t w, std::int32_t h) {
  rgb_picture p(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.data() + (std::int64_t(y) * w + x) * 3;
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = static_cast<std::uint8_t>((x / 40 + y / 40) % 2 ? 200 : 60);
    }
  return p;
}

double mean_abs_diff(const rgb_picture& a, const rgb_picture& b) {
  double sum = 0;
  for (std::int32_t i = 0; i < a.data_size(); ++i) sum += std::abs(int(a.data()[i]) - int(b.data()[i]));
  return sum / a.data_size();
}

// Three distinct loopback ports for frames, requests and lists.
video_stream_endpoints loopback_endpoints(const std::string& address) {
  const std::vector<int> ports = ulra::test::free_ports(3);
  EXPECT_EQ(ports.size(), 3u);
  video_stream_endpoints e;
  // The addresses first: whatever the ports, traffic stays on loopback.
  e.broadcast_address = address;
  e.multicast_interface = "127.0.0.1";
  if (ports.size() < 3) return e;
  e.frame_port = ports[0];
  e.request_port = ports[1];
  e.list_port = ports[2];
  return e;
}

struct mouse_seen {
  std::mutex mutex;
  std::vector<std::tuple<int, int, bool>> events;
};

void stream_round_trip(video_stream_mode mode, const video_stream_endpoints& e) {
  mouse_seen mouse;  // outlives the server, whose thread calls the handler
  video_stream_server server(e);
  server.set_mouse_handler([&](std::int32_t x, std::int32_t y, bool click) {
    std::lock_guard lock(mouse.mutex);
    mouse.events.emplace_back(x, y, click);
  });
  server.add_stream("cam");
  server.add_stream("desk (Desktop)");
  server.set_enabled(true);

  video_stream_client client(false, e);
  client.set_mode(mode);
  std::atomic<int> changes{0};
  auto token = client.streams_changed_.connect([&] { ++changes; });
  client.set_enabled(true);

  ASSERT_TRUE(ulra::test::wait_until([&] { return client.get_stream_names().size() == 2; }, std::chrono::seconds(5)));
  EXPECT_GE(changes, 1);
  const auto streams = client.get_streams();
  EXPECT_EQ(streams[0].first, "cam");
  EXPECT_EQ(streams[1].first, "desk (Desktop)");
  EXPECT_EQ(streams[1].second % 256, 1) << "ids count the server's streams";

  const rgb_picture card = test_card(320, 180);
  rgb_picture received;
  const bool arrived = ulra::test::wait_until(
      [&] {
        client.request_stream("cam", 320, 180, 0.0, false);
        if (server.is_requested("cam")) server.update_stream_picture("cam", card);
        rgb_picture out;
        if (client.get_picture("cam", out) < 0 || !out.data()) return false;
        received = std::move(out);
        return true;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(arrived);
  EXPECT_EQ(server.get_mode(), mode);
  ASSERT_EQ(received.width(), 320);
  ASSERT_EQ(received.height(), 180);
  EXPECT_LT(mean_abs_diff(card, received), 4.0);

  ASSERT_TRUE(server.set_stream_region("cam", 100, 200, 640, 360));
  const bool clicked = ulra::test::wait_until(
      [&] {
        client.send_mouse("cam", {0.5f, 0.25f, true, true});
        std::lock_guard lock(mouse.mutex);
        return !mouse.events.empty();
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(clicked);
  std::lock_guard lock(mouse.mutex);
  EXPECT_EQ(mouse.events.front(), std::make_tuple(420, 290, true));
}

TEST(VideoStreamLoopback, TcpMode) { stream_round_trip(video_stream_mode::tcp, loopback_endpoints("127.0.0.1")); }

TEST(VideoStreamLoopback, UnicastMode) {
  stream_round_trip(video_stream_mode::unicast, loopback_endpoints("127.0.0.1"));
}

TEST(VideoStreamLoopback, MulticastModeInPrivateNamespace) {
  ULRA_RUN_IN_PRIVATE_NETNS();
  stream_round_trip(video_stream_mode::multicast, loopback_endpoints("127.0.0.1"));
}

TEST(VideoStreamServer, RequestsFromTheWireSizeTheReadBackAndBadOnesAreDropped) {
  const auto e = loopback_endpoints("127.0.0.1");
  video_stream_server server(e);
  server.add_stream("out");
  EXPECT_FALSE(server.is_requested("out"));
  EXPECT_FALSE(server.set_stream_region("out", 0, 0, 10, 10)) << "only a requested stream takes a region";
  EXPECT_FALSE(server.update_stream_picture("none", test_card(4, 4)));

  ulra::test::report_capture capture;
  socket_udp viewer(1);
  for (const char* text : {"multicast <s>out</s><w>640</w><h>360</h>", "multicast <s>out</s><w>1280</w><h>720</h>",
                           "multicast <s>out</s><w>-1</w>", "multicast <s></s>"})
    viewer.send_text(text, e.request_port, "127.0.0.1");
  ASSERT_TRUE(ulra::test::wait_until([&] {
    server.update();
    return server.is_requested("out") && server.requested_size("out", 1920, 1080).first == 1280;
  }, std::chrono::seconds(5)));
  struct fit {
    std::int32_t source_w, source_h, w, h;
  };
  for (const fit& f : {fit{1920, 1080, 1280, 720}, fit{1600, 1200, 1280, 960}, fit{1080, 1920, 405, 720}})
    EXPECT_EQ(server.requested_size("out", f.source_w, f.source_h), std::make_pair(f.w, f.h)) << f.source_w;
  ASSERT_TRUE(ulra::test::wait_until([&] {
    server.update();
    return capture.count("Dropped a malformed video stream request") == 1;
  }, std::chrono::seconds(5)));
  EXPECT_EQ(capture.count("Dropped a malformed video stream request"), 1) << "one report per 5 s";
}

}  // namespace
}  // namespace ulra::socket

namespace ulra::socket {
namespace {

// The client's list handling on a manual clock: the thread stays disabled
// and the test runs the passes.
class VideoStreamClientLists : public ::testing::Test {
 protected:
  VideoStreamClientLists() : source_(clock_) { clock_.set_monotonic_ms(100000); }

  // Sends `text` from `from` (a loopback address) and runs passes until the
  // client has read it.
  void hear(video_stream_client& client, const std::string& text, const std::string& from) {
    socket_udp server_side(1);
    server_side.bind(0, from);
    server_side.send_text(text, endpoints_.list_port, "127.0.0.1");
    ulra::test::wait_until(
        [&] {
          client.update();
          return heard(client, text);
        },
        std::chrono::seconds(2));
  }
  static bool heard(video_stream_client& client, const std::string& text) {
    const auto entries = parse_video_stream_list(text);
    if (!entries) return true;  // nothing to see; one pass was enough
    for (const auto& e : *entries) {
      bool found = false;
      for (const auto& [name, id] : client.get_streams()) found |= name == e.name && (e.id < 0 || id == e.id);
      if (!found) return false;
    }
    return true;
  }

  ulra::timing::manual_clock clock_;
  ulra::timing::scoped_clock_source source_;
  video_stream_endpoints endpoints_ = loopback_endpoints("127.0.0.1");
};

TEST_F(VideoStreamClientLists, StreamsComeAndGoWithTheLists) {
  video_stream_client client(false, endpoints_);
  int changes = 0;
  auto token = client.streams_changed_.connect([&] { ++changes; });

  hear(client, "<video_streams><s>cam</s><id>5888</id></video_streams>", "127.0.0.1");
  hear(client, "<video_streams><s>cam</s><id>7000</id><s>desk</s></video_streams>", "127.0.0.2");
  EXPECT_EQ(client.get_streams(),
            (std::vector<std::pair<std::string, std::int32_t>>{{"cam", 7000}, {"desk", -1}}))
      << "the last list heard gives the id; a list without an id still names the stream";
  EXPECT_EQ(changes, 2);

  ulra::test::report_capture capture;
  socket_udp hostile(1);
  hostile.send_text("<video_streams><s>" + std::string(5000, 'x') + "</s></video_streams>", endpoints_.list_port,
                    "127.0.0.1");
  ASSERT_TRUE(ulra::test::wait_until([&] {
    client.update();
    return capture.count("Dropped a malformed video stream stream list") == 1;
  }, std::chrono::seconds(2)));
  EXPECT_EQ(client.get_stream_names().size(), 2u);

  clock_.set_monotonic_ms(101500);
  hear(client, "<video_streams><s>cam</s><id>7000</id></video_streams>", "127.0.0.1");
  clock_.set_monotonic_ms(102100);
  client.update();
  EXPECT_EQ(client.get_stream_names(), std::vector<std::string>{"cam"}) << "desk was last named 2100 ms ago";
  EXPECT_EQ(changes, 3);
  rgb_picture untouched;
  EXPECT_EQ(client.get_picture("desk", untouched), -1);
  EXPECT_EQ(client.get_frame_number("cam"), -1);
}

}  // namespace
}  // namespace ulra::socket

namespace ulra::socket {
namespace {

TEST_F(VideoStreamClientLists, RequestsGoOutWithTheMegapixelBudgetAndOnlyForTheLastStreamAsked) {
  video_stream_client client(false, endpoints_);
  client.set_mode(video_stream_mode::unicast);
  hear(client, "<video_streams><s>a</s><id>1</id><s>b</s><id>2</id></video_streams>", "127.0.0.1");
  socket_udp server_side(1);
  server_side.set_socket_shared(true);
  ASSERT_TRUE(server_side.bind(endpoints_.request_port, "127.0.0.1"));

  struct budget_case {
    const char* stream;
    std::int32_t w, h;
    double megapixels;
    std::string expected;
  };
  const budget_case cases[] = {
      {"a", 1920, 1080, 1.0, "unicast <s>a</s><w>970</w><h>546</h>"},
      {"a", 1920, 1080, 2.0, "unicast <s>a</s><w>1920</w><h>1080</h>"},
      {"b", 640, 0, 0.0, "unicast <s>b</s><w>640</w>"},  // b asked right after a: a is no longer wanted
  };
  std::int64_t now = 100000;
  for (const auto& c : cases) {
    client.request_stream("a", 10, 10, 0.0, false);
    client.request_stream(c.stream, c.w, c.h, c.megapixels, false);
    now += 200;
    clock_.set_monotonic_ms(now);
    hear(client, "<video_streams><s>a</s><id>1</id><s>b</s><id>2</id></video_streams>", "127.0.0.1");
    std::string last, datagram;
    ulra::test::wait_until([&] {
      while (server_side.receive(datagram, endpoints_.request_port, "", -1, "127.0.0.1") > 0) last = datagram;
      return !last.empty();
    }, std::chrono::seconds(2));
    EXPECT_EQ(last, c.expected) << c.stream << " " << c.megapixels;
  }
}

}  // namespace
}  // namespace ulra::socket

namespace ulra::socket {
namespace {

// A TCP viewer that asks and then never reads: its queue reaches the limit,
// the rest of each picture is dropped with one throttled report, and the
// server stays responsive.
TEST(VideoStreamServer, AViewerThatDoesNotReadFillsItsQueueAndPicturesAreCut) {
  // The clock moves one millisecond per picture sent, so the TCP server's
  // send time-out (which would end the stalled connection) never comes.
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  clock.set_monotonic_ms(1'000'000);
  const auto e = loopback_endpoints("127.0.0.1");
  video_stream_server server(e);
  server.add_stream("cam");
  server.set_enabled(true);

  const int viewer = ::socket(AF_INET, SOCK_STREAM, 0);
  int small = 4096;
  ::setsockopt(viewer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(e.request_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(viewer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string request = std::string("tcp <s>cam</s>") + video_stream_tcp_delimiter;
  ASSERT_EQ(::send(viewer, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(ulra::test::wait_until([&] { return server.get_mode() == video_stream_mode::tcp; }));

  // Noise compresses badly: about a megabyte, some 16 packets, per picture.
  rgb_picture noise(1920, 1080);
  std::uint32_t seed = 1;
  for (std::int32_t i = 0; i < noise.data_size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.data()[i] = static_cast<std::uint8_t>(seed >> 24);
  }
  ulra::test::report_capture capture;
  std::uint64_t published_after = ~0ull;
  const bool full = ulra::test::wait_until(
      [&] {
        if (server.get_pictures_sent() != published_after) {
          published_after = server.get_pictures_sent();
          clock.advance_ms(1);
          server.update_stream_picture("cam", noise);
        }
        return capture.count("TCP buffers are full") > 0;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(full);
  EXPECT_TRUE(server.add_stream("other")) << "the server still answers";
  ::close(viewer);
}

}  // namespace
}  // namespace ulra::socket

namespace ulra::socket {
namespace {

// Sizes come from the wire: a viewer naming a new size for every picture
// must not make the server keep a picture per size.
TEST(VideoStreamServer, RequestedSizesShareTheStreamsCompressionBuffers) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source use(clock);
  std::int64_t now = 1'000'000;
  clock.set_monotonic_ms(now);
  const auto e = loopback_endpoints("127.0.0.1");
  video_stream_server server(e);
  server.add_stream("out");
  socket_udp viewer(1);
  const rgb_picture card = test_card(64, 48);
  for (int i = 1; i <= 6; ++i) {
    const std::int32_t side = 100 + i;
    viewer.send_text("unicast <s>out</s><w>" + std::to_string(side) + "</w><h>" + std::to_string(side) + "</h>",
                     e.request_port, "127.0.0.1");
    ASSERT_TRUE(ulra::test::wait_until([&] {
      server.update();
      return server.requested_size("out", 100, 100).first == side;
    }, std::chrono::seconds(5)));
    clock.set_monotonic_ms(++now);
    ASSERT_TRUE(server.update_stream_picture("out", card));
    clock.set_monotonic_ms(++now);
    EXPECT_TRUE(server.update()) << side;
  }
  EXPECT_EQ(server.get_pictures_sent(), 6u);
  EXPECT_EQ(server.get_compression_buffers(), 1u);
}

}  // namespace
}  // namespace ulra::socket
