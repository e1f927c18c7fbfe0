// Pictures per second through the video stream server against bare libjpeg
// compression of the same pictures in this binary.
//
// Server: each 1920x1080 picture is published with `update_stream_picture`
// and one `update` pass compresses it (quality 75, as the server's default)
// and sends its frame packets by UDP unicast to a loopback receiver that
// drains them on its own thread. Bare: the same pictures compressed with
// libjpeg's memory destination at the same settings, nothing sent. The two
// alternate round by round (so clock and cache drift fall on both), and the
// ratios server/bare of the rounds are printed as min/median/max.
//
// What still differs from bare compression: the carrier copy (compressed
// bytes into a 1024-pixel-wide picture, zero padding), packet assembly and
// the UDP sends with their kernel copies, the server's lock and the meters.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "ulra/socket/socket_udp.h"
#include "ulra/socket/video_stream_server.h"

namespace {

using ulra::socket::rgb_picture;
constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr int k_pictures_per_round = 24;
constexpr int k_rounds = 7;

std::vector<rgb_picture> make_pictures() {
  std::vector<rgb_picture> pictures;
  std::mt19937 random(7);
  for (int n = 0; n < 4; ++n) {
    rgb_picture p(k_width, k_height);
    for (int y = 0; y < k_height; ++y)
      for (int x = 0; x < k_width; ++x) {
        std::uint8_t* px = p.data() + (std::int64_t(y) * k_width + x) * 3;
        const int noise = static_cast<int>(random() % 16);
        px[0] = static_cast<std::uint8_t>((x * 255 / k_width + n * 40 + noise) & 255);
        px[1] = static_cast<std::uint8_t>((y * 255 / k_height + noise) & 255);
        px[2] = static_cast<std::uint8_t>(((x / 64 + y / 64 + n) % 2) ? 200 : 40);
      }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

std::size_t bare_compress(const rgb_picture& picture) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = k_width;
  info.image_height = k_height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(picture.data()) + info.next_scanline * picture.line_size();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return size;
}

// A loopback port free for UDP and TCP now.
int free_port() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(u, reinterpret_cast<sockaddr*>(&a), &len);
    const int t = ::socket(AF_INET, SOCK_STREAM, 0);
    const bool tcp_free = ::bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(t);
    ::close(u);
    if (tcp_free) return ntohs(a.sin_port);
  }
  return 0;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_video_stream_send_vs_bare_jpeg(benchmark::State& state) {
  const auto pictures = make_pictures();
  ulra::socket::video_stream_endpoints e;
  e.frame_port = free_port();
  e.request_port = free_port();
  e.list_port = free_port();
  e.broadcast_address = "127.0.0.1";

  // The viewer's end: drains the frame packets.
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
  int big = 8 << 20;
  ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(e.frame_port));
  ::bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a);
  std::atomic<bool> draining{true};
  std::atomic<std::uint64_t> received_bytes{0};
  std::thread drain([&] {
    std::vector<char> buffer(1 << 17);
    while (draining) {
      pollfd p{receiver, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(receiver, buffer.data(), buffer.size(), 0);
      if (n > 0) received_bytes += static_cast<std::uint64_t>(n);
    }
  });

  std::vector<double> ratios;
  double server_rate_sum = 0, bare_rate_sum = 0;
  {
    ulra::socket::video_stream_server server(e);  // thread stays disabled: the bench drives `update`
    server.add_stream("bench");
    ulra::socket::socket_udp viewer(1);
    viewer.send_text("unicast <s>bench</s>", e.request_port, "127.0.0.1");
    for (int i = 0; i < 200 && !server.is_requested("bench"); ++i) {
      server.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));

    for (auto _ : state) {
      for (int round = 0; round < k_rounds; ++round) {
        auto t = std::chrono::steady_clock::now();
        std::size_t bytes = 0;
        for (int i = 0; i < k_pictures_per_round; ++i) bytes += bare_compress(pictures[i % pictures.size()]);
        benchmark::DoNotOptimize(bytes);
        const double bare = k_pictures_per_round / seconds_since(t);

        t = std::chrono::steady_clock::now();
        int sent = 0;
        for (int i = 0; i < k_pictures_per_round; ++i) {
          server.update_stream_picture("bench", pictures[i % pictures.size()]);
          sent += server.update() ? 1 : 0;
        }
        const double through_server = sent / seconds_since(t);
        ratios.push_back(through_server / bare);
        server_rate_sum += through_server;
        bare_rate_sum += bare;
      }
    }
    state.counters["server_pictures_per_s"] = server_rate_sum / ratios.size();
    state.counters["bare_pictures_per_s"] = bare_rate_sum / ratios.size();
  }
  draining = false;
  drain.join();
  ::close(receiver);

  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
  std::printf("video stream 1920x1080 q75, server/bare pictures per second over %zu rounds: min %.3f median %.3f max %.3f "
              "(server %.1f/s, bare libjpeg %.1f/s, %.1f MB received)\n",
              ratios.size(), ratios.front(), ratios[ratios.size() / 2], ratios.back(),
              server_rate_sum / ratios.size(), bare_rate_sum / ratios.size(), received_bytes.load() / 1048576.0);
}

}  // namespace

BENCHMARK(BM_video_stream_send_vs_bare_jpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
