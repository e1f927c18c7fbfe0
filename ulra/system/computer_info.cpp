#include "ulra/system/computer_info.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace ulra::system {
namespace {

bool system_host_name(std::string& name) {
  char buffer[260] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
  name = buffer;
  return true;
}

// /proc/stat's first line: user nice system idle iowait irq softirq steal ...
// (jiffies). Waiting for I/O counts as idle; the rest is busy time.
bool proc_cpu_times(cpu_times& times) {
  std::ifstream in("/proc/stat");
  std::string label;
  if (!(in >> label) || label != "cpu") return false;
  std::uint64_t v[8] = {};
  for (auto& x : v) {
    if (!(in >> x)) return false;
  }
  const std::uint64_t idle = v[3] + v[4];
  const std::uint64_t system = v[2] + v[5] + v[6] + v[7];
  times.idle = idle;
  times.kernel = system + idle;
  times.user = v[0] + v[1];
  return true;
}

float no_dpi() {
  return 0.0f;
}

std::atomic<host_name_source> g_host_name_source{&system_host_name};
std::atomic<cpu_times_source> g_cpu_source{&proc_cpu_times};
std::atomic<dpi_source> g_dpi_source{&no_dpi};

std::mutex g_cpu_mutex;
bool g_cpu_have_previous = false;
cpu_times g_cpu_previous;

}  // namespace

std::string get_computer_name() {
  std::string name;
  if (!g_host_name_source.load()(name)) return "localhost";
  name = name.substr(0, name.find('.'));
  return name.empty() ? std::string("localhost") : name;
}

double get_cpu_load_percent() {
  cpu_times now;
  if (!g_cpu_source.load()(now)) return -1.0;
  std::lock_guard<std::mutex> lock(g_cpu_mutex);
  if (!g_cpu_have_previous) {
    g_cpu_previous = now;
    g_cpu_have_previous = true;
  }
  const double idle = static_cast<double>(now.idle - g_cpu_previous.idle);
  const double kernel = static_cast<double>(now.kernel - g_cpu_previous.kernel);
  const double user = static_cast<double>(now.user - g_cpu_previous.user);
  g_cpu_previous = now;
  const double total = kernel + user;
  return total > 0.0 ? (total - idle) / total * 100.0 : 0.0;
}

double get_memory_load_percent() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  double total = 0.0, available = -1.0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    double kib = 0.0;
    fields >> key >> kib;
    if (key == "MemTotal:") total = kib;
    if (key == "MemAvailable:") available = kib;
  }
  if (total <= 0.0 || available < 0.0) return 0.0;
  return (total - available) / total * 100.0;
}

std::uint64_t get_working_set_size() {
  std::ifstream in("/proc/self/statm");
  std::uint64_t pages_total = 0, pages_resident = 0;
  if (!(in >> pages_total >> pages_resident)) return 0;
  return pages_resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

float get_dpi_scale() {
  const float dpi = g_dpi_source.load()();
  return dpi > 0.0f ? dpi / 96.0f : 1.0f;
}

int get_windows_version() {
  return 100;
}

host_name_source set_host_name_source(host_name_source source) {
  return g_host_name_source.exchange(source ? source : &system_host_name);
}

cpu_times_source set_cpu_times_source(cpu_times_source source) {
  std::lock_guard<std::mutex> lock(g_cpu_mutex);
  g_cpu_have_previous = false;
  return g_cpu_source.exchange(source ? source : &proc_cpu_times);
}

dpi_source set_dpi_source(dpi_source source) {
  return g_dpi_source.exchange(source ? source : &no_dpi);
}

}  // namespace ulra::system
