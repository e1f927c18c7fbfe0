#pragma once
// Process rights and processor affinity.
//
// Linux has no elevated token: a process is "elevated" when it runs with the
// effective user id 0. The Windows privileges map to capabilities: locking
// memory is CAP_IPC_LOCK (with the RLIMIT_MEMLOCK limit), debugging other
// processes is CAP_SYS_PTRACE. "Enabling" one raises it into the effective
// set when the process is permitted to hold it; a process that is not
// permitted fails with the messages below. The working set that Windows
// grows before locking a buffer is the locked-memory limit here.
//
// Affinity masks are 64-bit words, bit i for logical processor i. Splitting
// the cores between the product's processes and all others walks every
// process of the machine; tests give it their own list (`set_process_list_source`).
//
// Thread safety: every function may be called from any thread. The cached
// answers are computed once under the language's thread-safe initialisation.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ulra::system {

// Whether the effective user is root; computed once per process.
bool is_elevated();
// The same question, not cached.
bool query_elevation();

// Raise CAP_IPC_LOCK (and the locked-memory limit to its hard limit) or
// CAP_SYS_PTRACE into the effective set; each tried at most once per process,
// later calls answer the first answer. A failure is logged at VERBOSE level
// ("Unable to AdjustTokenPrivileges : " and the error text).
bool enable_lock_memory_privilege();
bool enable_debug_privilege();

// Raises the soft and hard locked-memory limits by `bytes` (the hard one
// only with the right to); true when the new limits were set.
bool grow_working_set(std::uint32_t bytes);

// The file name of a process's executable ("" when it cannot be read).
std::string get_process_name(std::uint32_t pid);

// Sets the process's affinity to `mask` AND the machine's processors; true
// when set. Failures are logged at WARNING level, at most once a second per
// kind of failure.
bool set_process_affinity(std::uint32_t pid, std::uint64_t mask);

// The masks `separate_processes_affinity` gives: core 0 to nobody, the
// highest `reserved` available cores to the named processes, the cores
// below them to all others. `reserved` below 1: both all ones.
struct affinity_split {
  std::uint64_t others = ~std::uint64_t{0};
  std::uint64_t own = ~std::uint64_t{0};
};
affinity_split split_cores(int core_count, int reserved);

// "0000...0111 - counts : 3": 64 digits, the highest bit first.
std::string mask_text(std::uint64_t mask);

// Gives every process whose executable name contains a word of `names`
// (blank-separated, any letter case; an empty list matches all) the
// reserved cores and all other processes the rest, or all cores to all when
// `reserved` is below 1. Logs the cores and masks at INFO level and
// "Affinity set to N processes.".
void separate_processes_affinity(const std::string& names, int reserved);

// --- Seams -------------------------------------------------------------------
// The processes the affinity split walks (nullptr: every numeric entry of
// /proc, at most 1024) and the number of logical processors (nullptr: the
// processors online). Return the previous source.
using process_list_source = std::vector<std::uint32_t> (*)();
process_list_source set_process_list_source(process_list_source source);
using core_count_source = int (*)();
core_count_source set_core_count_source(core_count_source source);

}  // namespace ulra::system
