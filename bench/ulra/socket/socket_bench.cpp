// Throughput and latency of the platform I/O and socket layer, each against
// an independent reference on the same machine:
// - UDP datagrams per second on loopback vs a plain blocking-socket loop,
//   alternated round by round;
// - TCP framed-message round trip (tcp_client <-> tcp_server) vs sockperf
//   ping-pong;
// - text-command round trip through the TCP server (a console's command,
//   taken by the owner, answered) vs a poll() echo in this binary, the two
//   alternated round by round so drift cancels out;
// - CPU of a server with 1,000 idle connected clients over 5 s, from
//   /proc/self/stat.
// Each reference's figure is printed with the ratio. Filter with
// --benchmark_filter=udp|tcp. (The file-stream benchmark is bench_system's.)

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ulra/socket/socket_udp.h"
#include "ulra/socket/tcp_client.h"
#include "ulra/socket/tcp_server.h"
#include "bench/bench_support.h"

extern char** environ;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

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

// socket_udp against a plain blocking-socket loop doing the same work (the
// same payload, burst and loopback path), alternated round by round in one
// run so drift and placement hit both alike. The iteration time is ours.
void BM_udp_datagrams(benchmark::State& state) {
  ulra::socket::socket_udp sender(0), receiver(0);
  const int port = free_udp_port();
  receiver.bind(port, "127.0.0.1");
  const int tx = ::socket(AF_INET, SOCK_DGRAM, 0), rx = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(free_udp_port()));
  ::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const std::string payload(512, 'd');
  char buffer[2048];
  auto ours = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < burst; ++i) sender.send_text(payload, port, "127.0.0.1");
    for (int i = 0; i < burst; ++i) benchmark::DoNotOptimize(receiver.receive_into(buffer, sizeof buffer));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  auto plain = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < burst; ++i)
      ::sendto(tx, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    for (int i = 0; i < burst; ++i) benchmark::DoNotOptimize(::recv(rx, buffer, sizeof buffer, 0));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double ours_seconds = 0, plain_seconds = 0;
  bool plain_first = false;
  for (auto _ : state) {
    const double p1 = plain_first ? plain() : 0;
    const double o = ours();
    const double p = plain_first ? p1 : plain();
    plain_first = !plain_first;
    state.SetIterationTime(o);
    ours_seconds += o;
    plain_seconds += p;
  }
  ::close(tx);
  ::close(rx);
  const double datagrams = static_cast<double>(state.iterations()) * burst;
  state.counters["ours_per_s"] = datagrams / ours_seconds;
  state.counters["plain_per_s"] = datagrams / plain_seconds;
  state.counters["ratio"] = plain_seconds / ours_seconds;  // throughput, ours / plain
}
BENCHMARK(BM_udp_datagrams)->UseManualTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(false);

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
  const std::string out = ulra::bench::run_program({"sockperf", "ping-pong", "--tcp", "-i", "127.0.0.1", "-p", port, "-t", "2"});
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

// --- Text-command round trip -------------------------------------------------
//
// A show-control console sends "GO 1\n" and waits for the answer. Ours: the
// TCP server (newline delimiter, no-delay) reads it on its thread and
// signals its owner, which takes the message and answers with send_to_all
// (the write happens on the answering thread). Two owners: /0 answers in
// the notification itself, on the server's thread; /1 is woken on a thread
// of its own, as the hub's loop is. The reference: a poll() loop in one
// thread that echoes what it reads. Both are timed from the console's send
// to its receipt of the whole answer line, alternately in every round.
// What still differs in /0: ours gathers the message into the server's list
// under its locks, copies it out to the owner, builds a shared framed packet
// and looks up its clients; the echo writes back the bytes it read. /1 adds
// one thread wake-up (a futex and a schedule) per round trip.

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// Sends the command and reads up to the answer's newline; the round trip
// in microseconds, or a negative value on failure.
double command_round_trip(int fd) {
  static const char command[] = "GO 1\n";
  char buffer[256];
  const auto t0 = std::chrono::steady_clock::now();
  if (::send(fd, command, sizeof command - 1, MSG_NOSIGNAL) != sizeof command - 1) return -1;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return -1;
    if (std::memchr(buffer, '\n', static_cast<std::size_t>(n))) break;
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// The reference: one thread, poll() on the listener, the connection and a
// stop descriptor; echoes every read at once.
class poll_echo {
 public:
  poll_echo() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~poll_echo() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  void run() {
    int connection = -1;
    char buffer[4096];
    for (;;) {
      pollfd fds[3] = {{stop_, POLLIN, 0}, {listener_, POLLIN, 0}, {connection, POLLIN, 0}};
      if (::poll(fds, 3, -1) <= 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents & POLLIN) {
        connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      }
      if (connection >= 0 && (fds[2].revents & POLLIN)) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
          ::close(connection);
          connection = -1;
        } else {
          ::send(connection, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
      }
    }
    if (connection >= 0) ::close(connection);
  }
  int listener_ = -1, stop_ = -1, port_ = 0;
  std::thread thread_;
};

// The owner of a show-control server: woken by the server, answers every
// command it takes.
class answering_owner {
 public:
  answering_owner(ulra::socket::tcp_server& server, bool own_thread) : server_(server) {
    if (!own_thread) {
      server_.set_message_notify([this] { answer(); });
      return;
    }
    server_.set_message_notify([this] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
      }
      wake_.notify_one();
    });
    thread_ = std::thread([this] { run(); });
  }
  ~answering_owner() {
    server_.set_message_notify(nullptr);
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (stop_) return;
        pending_ = false;
      }
      answer();
    }
  }
  void answer() {
    for (const std::string& m : server_.take_messages()) {
      benchmark::DoNotOptimize(m.data());
      server_.send_to_all("OK");
    }
  }
  ulra::socket::tcp_server& server_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false, stop_ = false;
  std::thread thread_;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// ULRA_BENCH_PIN_CPUS="a,b" pins the calling thread, and so every thread it
// starts afterwards, to those CPUs. On a virtual machine a thread woken on
// an idle virtual CPU waits tens of microseconds for the host, which hits
// whichever side happens to sleep there; pinning both sides to the same
// CPUs compares the paths rather than the placement.
void pin_from_environment() {
  const char* v = std::getenv("ULRA_BENCH_PIN_CPUS");
  if (!v) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::istringstream list(v);
  std::string cpu;
  while (std::getline(list, cpu, ',')) CPU_SET(std::stoi(cpu), &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

void BM_text_command_round_trip(benchmark::State& state) {
  pin_from_environment();
  ulra::socket::tcp_server server(0);
  server.set_delimiter("\n");
  server.set_tcp_no_delay(true);
  answering_owner owner(server, state.range(0) == 1);
  poll_echo echo;
  const int ours_fd = connect_loopback(server.get_port());
  const int echo_fd = connect_loopback(echo.port());
  for (int i = 0; i < 5000 && server.get_num_clients() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 200; ++i) {  // warm both paths
    command_round_trip(ours_fd);
    command_round_trip(echo_fd);
  }
  std::vector<double> ours, reference, ratios;
  bool failed = false;
  for (auto _ : state) {
    // Alternate which goes first, so neither always finds the caches warm.
    const bool echo_first = ours.size() % 2 == 1;
    const double e1 = echo_first ? command_round_trip(echo_fd) : 0;
    const double o = command_round_trip(ours_fd);
    const double e = echo_first ? e1 : command_round_trip(echo_fd);
    if (o < 0 || e < 0) {
      failed = true;
      break;
    }
    state.SetIterationTime(o / 1e6);
    ours.push_back(o);
    reference.push_back(e);
  }
  ::close(ours_fd);
  ::close(echo_fd);
  if (failed) {
    state.SkipWithError("a round trip failed");
    return;
  }
  state.counters["ours_med_us"] = percentile(ours, 0.5);
  state.counters["ours_p99_us"] = percentile(ours, 0.99);
  state.counters["echo_med_us"] = percentile(reference, 0.5);
  state.counters["echo_p99_us"] = percentile(reference, 0.99);
  state.counters["ratio_med"] = percentile(ours, 0.5) / percentile(reference, 0.5);
}
BENCHMARK(BM_text_command_round_trip)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(20000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

// --- Idle connections ---------------------------------------------------------

double process_cpu_seconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name (which may hold spaces) start after ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A server with 1,000 connected clients that send nothing: the clients are
// plain sockets in this process (no threads), so the process's CPU over
// 5 s is the server's own cost, its once-a-second probes included.
void BM_idle_clients_cpu(benchmark::State& state) {
  constexpr int clients = 1000;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 2 * clients + 200) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    if (raised.rlim_cur < 2 * clients + 200 || ::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      state.SkipWithError("not enough descriptors for 1,000 connections");
      return;
    }
  }
  ulra::socket::tcp_server server(0);
  server.set_max_connections(clients);
  std::vector<int> fds;
  for (int i = 0; i < clients; ++i) fds.push_back(connect_loopback(server.get_port()));
  for (int i = 0; i < 30000 && server.get_num_clients() < clients; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (server.get_num_clients() != clients) state.SkipWithError("not all clients were accepted");
  std::vector<double> percent;
  for (auto _ : state) {
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double used = process_cpu_seconds() - cpu0;
    state.SetIterationTime(wall);
    percent.push_back(100.0 * used / wall);
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  state.counters["cpu_percent_of_core"] = percentile(percent, 0.5);
}
BENCHMARK(BM_idle_clients_cpu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

// Prints the ratios after the runs: each repetition's, then the min, median
// and max over the repetitions.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    std::vector<double> ratios;
    std::string ratio_name;
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (name.find("udp_datagrams") != std::string::npos && r.counters.count("ratio")) {
        std::printf("%s: ours %.0f datagrams/s, plain loop %.0f datagrams/s, ratio %.2f\n", name.c_str(),
                    double(r.counters.at("ours_per_s")), double(r.counters.at("plain_per_s")),
                    double(r.counters.at("ratio")));
        ratios.push_back(r.counters.at("ratio"));
        ratio_name = r.run_name.function_name;
      }
      if (name.find("text_command") != std::string::npos && r.counters.count("ratio_med")) {
        std::printf("%s: ours median %.1f us p99 %.1f us; poll echo median %.1f us p99 %.1f us; median ratio %.2f\n",
                    name.c_str(), double(r.counters.at("ours_med_us")), double(r.counters.at("ours_p99_us")),
                    double(r.counters.at("echo_med_us")), double(r.counters.at("echo_p99_us")),
                    double(r.counters.at("ratio_med")));
        ratios.push_back(r.counters.at("ratio_med"));
        ratio_name = r.run_name.function_name + "/" + r.run_name.args;
      }
      if (name.find("idle_clients") != std::string::npos && r.counters.count("cpu_percent_of_core")) {
        std::printf("1,000 idle clients: %.2f %% of one core over 5 s\n", double(r.counters.at("cpu_percent_of_core")));
      }
      if (name.find("tcp_framed") != std::string::npos && r.counters.count("sockperf_rtt_us")) {
        const double ours_us = seconds * 1e6;
        std::printf("framed round trip %.1f us, sockperf %.1f us, ratio %.1f\n", ours_us,
                    double(r.counters.at("sockperf_rtt_us")), ours_us / r.counters.at("sockperf_rtt_us"));
      }
    }
    if (ratios.size() > 1) {
      std::printf("%s ratio over %zu repetitions: min %.2f median %.2f max %.2f\n", ratio_name.c_str(), ratios.size(),
                  *std::min_element(ratios.begin(), ratios.end()), percentile(ratios, 0.5),
                  *std::max_element(ratios.begin(), ratios.end()));
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
