// Throughput and latency of the platform I/O and socket layer, each against
// an independent reference on the same machine:
// - ifile_stream threaded direct reads of a large file vs fio --direct=1;
// - UDP datagrams per second on loopback vs a plain blocking-socket loop;
// - TCP framed-message round trip (tcp_client <-> tcp_server) vs sockperf
//   ping-pong.
// Each reference's figure is printed with the ratio. ULRA_BENCH_FILE_MB sets
// the file size (default 2048); the file lives in ULRA_BENCH_DIR (default
// /tmp) and is deleted afterwards.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/tcp_server.h"
#include "ulra/system/ifile_stream.h"

extern char** environ;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

// Runs argv (no shell) and returns its standard output.
std::string run(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while (rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return text;
}

std::uint64_t file_mb() {
  const char* v = std::getenv("ULRA_BENCH_FILE_MB");
  return v ? std::strtoull(v, nullptr, 10) : 2048;
}

struct bench_file {
  bench_file() {
    const char* dir = std::getenv("ULRA_BENCH_DIR");
    path = std::filesystem::path(dir ? dir : "/tmp") / ("kaveli_bench_" + std::to_string(::getpid()) + ".bin");
    std::vector<std::uint64_t> block(MiB / 8);
    std::mt19937_64 random(7);
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t i = 0; i < file_mb(); ++i) {
      for (auto& w : block) w = random();
      out.write(reinterpret_cast<const char*>(block.data()), MiB);
    }
  }
  ~bench_file() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

bench_file& the_file() {
  static bench_file f;
  return f;
}

constexpr std::uint64_t frame_bytes = 64 * MiB;  // four readers in flight

void BM_ifile_stream_threaded_direct(benchmark::State& state) {
  const auto& path = the_file().path;
  using s_t = ulra::system::ifile_stream;
  void* memory = std::aligned_alloc(4096, frame_bytes);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    s_t s;
    s.open(path.string(), s_t::mode_in | s_t::mode_threaded, s_t::flag_overlapped | s_t::flag_no_buffering);
    for (std::uint64_t offset = 0; offset + frame_bytes <= s.size(); offset += frame_bytes) {
      s.seekg(offset);
      s.read_file(memory, frame_bytes);
      s.wait_async();
      bytes += s.gcount();
    }
  }
  std::free(memory);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));

  // fio with the same block size and the same number of requests in flight.
  const std::string json =
      run({"fio", "--name=ref", "--filename=" + path.string(), "--rw=read", "--direct=1", "--bs=16M", "--iodepth=4",
           "--ioengine=libaio", "--numjobs=1", "--size=" + std::to_string(file_mb()) + "M", "--output-format=json"});
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"read\"\\s*:\\s*\\{[^}]*?\"bw_bytes\"\\s*:\\s*([0-9]+)"))) {
    const double fio_bps = std::stod(m[1]);
    state.counters["fio_MBps"] = fio_bps / 1e6;
  }
}
BENCHMARK(BM_ifile_stream_threaded_direct)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int free_udp_port() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

constexpr int burst = 64;  // datagrams per round, well inside the socket buffer

void BM_udp_socket_udp(benchmark::State& state) {
  ulra::socket::socket_udp sender(0), receiver(0);
  const int port = free_udp_port();
  receiver.bind(port, "127.0.0.1");
  const std::string payload(512, 'd');
  char buffer[2048];
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) sender.send_text(payload, port, "127.0.0.1");
    for (int i = 0; i < burst; ++i) benchmark::DoNotOptimize(receiver.receive_into(buffer, sizeof buffer));
  }
  state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_udp_socket_udp)->UseRealTime();

void BM_udp_plain_blocking(benchmark::State& state) {
  const int tx = ::socket(AF_INET, SOCK_DGRAM, 0), rx = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(free_udp_port()));
  ::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const std::string payload(512, 'd');
  char buffer[2048];
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i)
      ::sendto(tx, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    for (int i = 0; i < burst; ++i) benchmark::DoNotOptimize(::recv(rx, buffer, sizeof buffer, 0));
  }
  state.SetItemsProcessed(state.iterations() * burst);
  ::close(tx);
  ::close(rx);
}
BENCHMARK(BM_udp_plain_blocking)->UseRealTime();

// One framed message to the server and its echo back through the owners'
// polling, as the hub exchanges them.
void BM_tcp_framed_round_trip(benchmark::State& state) {
  ulra::socket::tcp_server server(0);
  ulra::socket::tcp_client client("127.0.0.1", server.get_port(), ulra::socket::tcp_message_delimiter, "bench");
  client.set_line_mode(false);
  client.set_tcp_no_delay(true);
  server.set_tcp_no_delay(true);
  std::vector<std::string> got;
  for (int i = 0; i < 5000 && server.get_num_clients() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto _ : state) {
    client.send("ping");
    std::vector<std::string> in;
    for (int i = 0; i < 100000 && in.empty(); ++i) {
      in = server.take_messages();
      if (in.empty()) std::this_thread::yield();
    }
    server.send_to_all("pong");
    got.clear();
    for (int i = 0; i < 100000 && got.empty(); ++i) {
      client.take_messages(got);
      if (got.empty()) std::this_thread::yield();
    }
  }
  // sockperf ping-pong on the same loopback, as the floor of a TCP round trip.
  const std::string port = std::to_string(free_udp_port());
  pid_t server_pid = -1;
  {
    std::vector<std::string> argv{"sockperf", "server", "--tcp", "-i", "127.0.0.1", "-p", port};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&server_pid, "sockperf", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string out = run({"sockperf", "ping-pong", "--tcp", "-i", "127.0.0.1", "-p", port, "-t", "2"});
  if (server_pid > 0) {
    ::kill(server_pid, SIGTERM);
    ::waitpid(server_pid, nullptr, 0);
  }
  std::smatch m;
  // sockperf reports half the round trip.
  if (std::regex_search(out, m, std::regex("Latency is ([0-9.]+) usec")))
    state.counters["sockperf_rtt_us"] = 2 * std::stod(m[1]);
}
BENCHMARK(BM_tcp_framed_round_trip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Prints the ratios after the runs.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const std::string name = r.benchmark_name();
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (name.find("ifile_stream") != std::string::npos && r.counters.count("fio_MBps")) {
        const double ours = r.counters.at("bytes_per_second") / 1e6;
        std::printf("ifile_stream %.0f MB/s, fio %.0f MB/s, ratio %.2f\n", ours, double(r.counters.at("fio_MBps")),
                    ours / r.counters.at("fio_MBps"));
      }
      if (name.find("udp_socket_udp") != std::string::npos) udp_ours_ = r.counters.at("items_per_second");
      if (name.find("udp_plain") != std::string::npos) udp_plain_ = r.counters.at("items_per_second");
      if (name.find("tcp_framed") != std::string::npos && r.counters.count("sockperf_rtt_us")) {
        const double ours_us = seconds * 1e6;
        std::printf("framed round trip %.1f us, sockperf %.1f us, ratio %.1f\n", ours_us,
                    double(r.counters.at("sockperf_rtt_us")), ours_us / r.counters.at("sockperf_rtt_us"));
      }
    }
    if (udp_ours_ > 0 && udp_plain_ > 0) {
      std::printf("udp %.0f datagrams/s, plain loop %.0f datagrams/s, ratio %.2f\n", udp_ours_, udp_plain_,
                  udp_ours_ / udp_plain_);
      udp_ours_ = udp_plain_ = 0;
    }
  }

 private:
  double udp_ours_ = 0, udp_plain_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
