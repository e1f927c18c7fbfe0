#pragma once
// Naming and measuring the computer and this process.
//
// The computer name identifies this system in network messages, discovery,
// log records sent to other systems and the communication hub. The monitoring
// samples the loads and the working set once per update.
//
// Thread safety: every function may be called from any thread. The seams are
// for tests and are set while no other thread measures.

#include <cstdint>
#include <string>

namespace ulra::system {

// The host name cut at its first "." (the short DNS name); "localhost" when it
// cannot be read or is empty.
std::string get_computer_name();

// Busy share of all processors since the previous call (of any caller), 0 to
// 100; the first call in the process answers 0; -1 when the times cannot be
// read.
double get_cpu_load_percent();

// Share of physical memory in use, 0 to 100 (memory the kernel can hand out
// without swapping counts as free).
double get_memory_load_percent();

// Resident set of this process in bytes.
std::uint64_t get_working_set_size();

// Horizontal logical pixels per inch of the screen divided by 96 (1.0 when
// there is no display to ask).
float get_dpi_scale();

// The version the program reports as "Windows version" to the monitoring,
// major × 10 + minor. There is no Windows here; the value stands for a current
// system (100), so checks for old systems (below 60) are false.
int get_windows_version();

// --- Seams ------------------------------------------------------------------

// Fills the host name and answers true, or answers false when it cannot.
using host_name_source = bool (*)(std::string& name);
// Installs a host-name source (nullptr: the system's gethostname). Returns the
// previous one.
host_name_source set_host_name_source(host_name_source source);

// Cumulative processor times in any fixed unit, summed over all processors;
// `kernel` includes `idle`, as the load formula expects.
struct cpu_times {
  std::uint64_t idle = 0;
  std::uint64_t kernel = 0;
  std::uint64_t user = 0;
};
using cpu_times_source = bool (*)(cpu_times& times);
// Installs a source of processor times (nullptr: /proc/stat) and forgets the
// previous sample, so the next load call starts over at 0.
cpu_times_source set_cpu_times_source(cpu_times_source source);

// Logical pixels per inch of the screen, or 0 when unknown.
using dpi_source = float (*)();
dpi_source set_dpi_source(dpi_source source);

}  // namespace ulra::system
