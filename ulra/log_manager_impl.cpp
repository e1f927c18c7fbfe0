#include "ulra/log_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "ulra/assert.h"
#include "ulra/exit_signal.h"
#include "ulra/network_log_manager.h"
#include "ulra/string_utils.h"
#include "ulra/timing/clock.h"

namespace ulra {

namespace {

std::atomic<log_manager::host_name_source> g_host_name_source{nullptr};
std::atomic<log_manager::settings_source> g_settings_source{nullptr};

log_settings current_settings() {
  auto source = g_settings_source.load(std::memory_order_acquire);
  return source ? source() : log_settings{};
}

// Into `name`, reusing its buffer.
void assign_local_host_name(std::string& name) {
  if (auto source = g_host_name_source.load(std::memory_order_acquire))
    name = source();
  else
    name.clear();
  if (name.empty()) {
    name.assign("localhost");
    return;
  }
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Records the writer has finished with and nobody else holds, handed back to
// the logging threads for reuse: a record's texts keep their buffers, so a
// flood allocates nothing per record, and the writer does not free what
// another thread allocated (glibc serialises such frees on the allocating
// thread's arena). Each thread keeps a few, refilled under the list lock it
// takes anyway.
thread_local std::vector<std::shared_ptr<log_record>> t_spare_records;
constexpr std::size_t spare_refill = 64;
// What the log manager keeps for reuse at most, and the largest texts a kept
// record may hold, so reuse never holds on to much memory.
constexpr std::size_t max_recycled_records = 8192;
constexpr std::size_t max_recycled_text = 512;

// The base name without its extension ("log.txt" -> "log").
std::string base_stem(const std::string& base_file_name) {
  const std::size_t dot = base_file_name.rfind('.');
  return dot == std::string::npos ? base_file_name : base_file_name.substr(0, dot);
}

void append_int(std::string& out, long value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// Two digits for 0..99, the plain number otherwise (fields are not validated).
void append_2(std::string& out, int value) {
  if (value >= 0 && value < 100) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
  } else {
    append_int(out, value);
  }
}

std::string file_name_suffix(const timing::date_time& t) {
  std::string s = "_";
  append_int(s, t.year());
  s += '-';
  append_2(s, t.month());
  s += '-';
  append_2(s, t.day());
  s += '_';
  append_2(s, t.hour());
  s += 'h';
  append_2(s, t.minute());
  s += 'm';
  append_2(s, t.second());
  s += 's';
  return s;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `name` is a log file of this base name:
// <stem>_Y-MM-DD_HHhMMmSSs.txt, or <stem>_Y-MM-DD_HHhMMmSSs_N.txt as the
// N-th writer of the same second names it.
bool is_own_log_file(const std::string& name, const std::string& stem) {
  std::string_view n(name);
  if (n.size() <= stem.size() + 1 || n.substr(0, stem.size()) != stem || n[stem.size()] != '_') return false;
  n.remove_prefix(stem.size() + 1);
  if (n.size() < 4 || n.substr(n.size() - 4) != ".txt") return false;
  n.remove_suffix(4);
  if (const std::size_t last = n.rfind('_'); last != std::string_view::npos && n.back() != 's') {
    if (!all_digits(n.substr(last + 1))) return false;
    n = n.substr(0, last);
  }
  // n: Y-MM-DD_HHhMMmSSs
  const std::size_t dash = n.find('-');
  if (dash == std::string_view::npos || !all_digits(n.substr(0, dash))) return false;
  std::string_view rest = n.substr(dash);
  static constexpr std::string_view shape = "-00-00_00h00m00s";
  if (rest.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    if (shape[i] == '0' ? !digit : rest[i] != shape[i]) return false;
  }
  return true;
}

// Whether `name` is a writer's temporary file of this base name:
// __tmp_<pid>_<base> or __tmp_<pid>-<n>_<base>.
bool is_temp_file(const std::string& name, const std::string& base_file_name) {
  std::string_view n(name);
  constexpr std::string_view prefix = "__tmp_";
  if (n.size() <= prefix.size() + base_file_name.size() + 1 || !n.starts_with(prefix) ||
      !n.ends_with(base_file_name))
    return false;
  n = n.substr(prefix.size(), n.size() - prefix.size() - base_file_name.size());
  if (n.back() != '_') return false;
  n.remove_suffix(1);
  const std::size_t dash = n.find('-');
  if (dash == std::string_view::npos) return all_digits(n);
  return all_digits(n.substr(0, dash)) && all_digits(n.substr(dash + 1));
}

std::atomic<std::uint32_t> g_instances{0};

void print_stdout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

timing::date_time local_time_of(const std::filesystem::file_time_type& t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t rest = ns % 1'000'000'000;
  if (rest < 0) {
    rest += 1'000'000'000;
    --seconds;
  }
  return timing::date_time::from_file_time(timing::file_time_from_unix(seconds, rest));
}

}  // namespace

log_manager::host_name_source log_manager::set_host_name_source(host_name_source source) {
  return g_host_name_source.exchange(source, std::memory_order_acq_rel);
}

log_manager::settings_source log_manager::set_settings_source(settings_source source) {
  return g_settings_source.exchange(source, std::memory_order_acq_rel);
}

log_manager::log_manager(std::string base_file_name, std::uint32_t max_num_messages_per_log_level,
                         std::int32_t writer_period_ms)
    : thread("log_file: " + base_file_name),
      max_num_messages_per_log_level_(max_num_messages_per_log_level),
      writer_period_ms_(writer_period_ms),
      base_file_name_(std::move(base_file_name)),
      instance_number_(g_instances.fetch_add(1, std::memory_order_relaxed)) {
  bit_field<std::uint32_t> bits;
  for (std::uint8_t b = 0; b <= log_level_verbose; ++b) bits.set_bit_value(b, true);
  bits.set_bit_value(log_level_verbose, false);
  level_filter_bits_.store(bits.value(), std::memory_order_release);

  network_log_ = std::make_unique<network_log_manager>(*this);
  peers_changed_token_ =
      network_log_->peers_changed.connect([this] { servers_changed_.store(true, std::memory_order_release); });
  exit_token_ = system::exit_signal().connect([this] { shutdown(); });

  modules_.push_back(root_name_);

  open_log_file();

  // Not finished from here on: a shutdown that overtakes the writer's start
  // still waits for its final pass.
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    finished_.store(false, std::memory_order_release);
  }
  start(nullptr);
  if (!has_handle()) {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    finished_.store(true, std::memory_order_release);
  }
}

log_manager::~log_manager() {
  shutdown();
  exit_token_.reset();
  peers_changed_token_.reset();
  stop();  // the writer's body uses our members: end it before they go
  network_log_.reset();
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  release_log_file_lock();
}

// --- records ----------------------------------------------------------------

void log_manager::assign_rooted_module(std::string& out, const std::string& module) const {
  // Already rooted only when it is the root itself or a dotted child of it. A
  // module that merely shares the root's first letters ("gl", "globalx") is
  // rooted like any other, so it appears in the module tree under "global".
  if (module.empty() || module == root_name_) {
    out.assign(root_name_);
  } else if (module.size() > root_name_.size() && module.compare(0, root_name_.size(), root_name_) == 0 &&
             module[root_name_.size()] == '.') {
    out.assign(module);
  } else {
    out.assign(root_name_);
    out += '.';
    out += module;
  }
}

void log_manager::add_module_locked(const std::string& module) {
  if (std::binary_search(modules_.begin(), modules_.end(), module)) return;  // the common case: no copy
  std::string name = module;
  for (;;) {
    auto it = std::lower_bound(modules_.begin(), modules_.end(), name);
    if (it != modules_.end() && *it == name) return;
    modules_.insert(it, name);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    name.resize(dot);
  }
}

namespace {

// Chronological order of two stamps by their fields (cheaper than comparing
// Julian days, and enough for stamps taken from the same clock).
bool earlier(const timing::date_time& a, const timing::date_time& b) {
  return std::tuple(a.year(), a.month(), a.day(), a.hour(), a.minute(), a.second(), a.milliseconds()) <
         std::tuple(b.year(), b.month(), b.day(), b.hour(), b.minute(), b.second(), b.milliseconds());
}

// Whether nobody but the caller's `record` holds the record, so it may be
// reused. use_count() is a relaxed read; the copy's increment is an
// acquire-release operation on the count that the other holders' releases
// wrote, so whatever they did with the record happens before its reuse.
bool sole_owner(const std::shared_ptr<const log_record>& record) {
  if (record.use_count() != 1) return false;
  [[maybe_unused]] const std::shared_ptr<const log_record> sync = record;
  return record->message.capacity() <= max_recycled_text && record->module.capacity() <= max_recycled_text &&
         record->server_name.capacity() <= max_recycled_text;
}

// Takes a lock whose holders keep it for a few hundred nanoseconds: spinning
// a little first spares a flood's logging threads the sleep and wake-up of a
// contended futex, which cost far more than the wait itself.
void lock_briefly_held(std::unique_lock<std::mutex>& lock) {
  for (int spin = 0; spin < 64; ++spin) {
    if (lock.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.lock();
}

}  // namespace

void log_manager::loss::add(std::uint64_t n, const timing::date_time& from, const timing::date_time& to) {
  if (n == 0) return;
  if (count == 0) {
    first = from;
    last = to;
  } else {
    if (earlier(from, first)) first = from;
    if (earlier(last, to)) last = to;
  }
  count += n;
}

std::shared_ptr<log_record> log_manager::make_record(const std::string& message, int level,
                                                     const std::string& module, const timing::date_time& time,
                                                     const std::string& server_name) const {
  std::shared_ptr<log_record> record;
  if (t_spare_records.empty()) {
    record = std::make_shared<log_record>();
  } else {
    record = std::move(t_spare_records.back());
    t_spare_records.pop_back();
  }
  record->time = time;
  record->level = level;
  record->message.assign(message);
  assign_rooted_module(record->module, module);
  if (server_name.empty())
    assign_local_host_name(record->server_name);
  else
    record->server_name.assign(server_name);
  return record;
}

void log_manager::log(const std::string& message, int level, const std::string& module,
                      const timing::date_time& time, const std::string& server_name) {
  if (level == log_level_debug || closed_.load(std::memory_order_acquire) ||
      static_cast<unsigned>(level) > static_cast<unsigned>(log_level_verbose))
    return;
  if (level == log_level_verbose &&
      !(level_filter_bits_.load(std::memory_order_acquire) & (1u << log_level_verbose)))
    return;

  auto record = make_record(message, level, module, time, server_name);
  if (!accept(record, true)) return;
  if (server_name.empty()) network_log_->send(*record);
}

bool log_manager::queue_full_locked(std::size_t bytes) const {
  // An empty queue takes any record, so one larger than the byte bound is
  // written rather than lost (or waited for without end).
  return !pending_.empty() &&
         (pending_.size() >= max_pending_records_ || pending_bytes_ + bytes > max_pending_bytes_);
}

void log_manager::store_locked(const record_ptr& record, record_ptr& evicted) {
  const int level = record->level;
  auto& store = messages_[level];
  store.push_back(record);
  ++stored_;
  add_module_locked(record->module);
  // The counter only matters up to cap + 1; saturating keeps it from
  // overflowing in a long run.
  if (static_cast<std::uint32_t>(level_counters_[level]) <= max_num_messages_per_log_level_) ++level_counters_[level];
  if (static_cast<std::uint32_t>(level_counters_[level]) > max_num_messages_per_log_level_ && !store.empty()) {
    // Released by the caller after the lock: freeing it here would hold
    // every other logging thread up.
    evicted = std::move(store.front());
    store.pop_front();
    --stored_;
  }
}

bool log_manager::accept(const std::shared_ptr<log_record>& record, bool queue) {
  const std::size_t bytes =
      sizeof(log_record) + record->message.size() + record->module.size() + record->server_name.size();
  bool wake_writer = false;
  std::size_t stored = 0;
  record_ptr evicted;
  {
    std::unique_lock<std::mutex> lock(list_mutex_, std::defer_lock);
    lock_briefly_held(lock);
    // Checked again under the lock that shutdown sets it under: a record that
    // gets in here is in the pending list before the writer's final pass.
    if (closed_.load(std::memory_order_relaxed)) return false;
    if (queue && queue_full_locked(bytes)) {
      // The writer never waits for room it alone can make.
      if (overflow_policy_ == log_overflow_policy::block &&
          writer_id_.load(std::memory_order_acquire) != std::this_thread::get_id()) {
        ++blocked_callers_;
        writer_woken_ = true;
        writer_wake_.notify_one();
        room_.wait_for(lock, std::chrono::milliseconds(max_block_ms),
                       [&] { return closed_.load(std::memory_order_relaxed) || !queue_full_locked(bytes); });
        --blocked_callers_;
        if (closed_.load(std::memory_order_relaxed)) return false;
      }
      if (queue_full_locked(bytes)) {
        queue = false;
        if (queue_loss_.count == 0) queue_loss_.first = record->time;
        if (queue_loss_.count == 0 || earlier(queue_loss_.last, record->time)) queue_loss_.last = record->time;
        ++queue_loss_.count;
        dropped_records_.fetch_add(1, std::memory_order_relaxed);
        wake_writer = !writer_woken_;
        writer_woken_ = true;
      }
    }
    record->sequence_number = next_sequence_++;
    if (queue) {
      pending_.push_back(record);
      pending_bytes_ += bytes;
      // Half full: the writer starts on it now rather than at the end of its
      // pause, so the queue rarely fills.
      if (!writer_woken_ &&
          (pending_.size() * 2 >= max_pending_records_ || pending_bytes_ * 2 >= max_pending_bytes_)) {
        writer_woken_ = true;
        wake_writer = true;
      }
    }
    store_locked(record, evicted);
    stored = stored_;
    if (t_spare_records.empty() && !recycled_.empty()) {
      const std::size_t n = std::min(spare_refill, recycled_.size());
      t_spare_records.insert(t_spare_records.end(), std::make_move_iterator(recycled_.end() - n),
                             std::make_move_iterator(recycled_.end()));
      recycled_.resize(recycled_.size() - n);
    }
  }
  if (wake_writer) writer_wake_.notify_one();
  if (evicted && t_spare_records.size() < spare_refill && sole_owner(evicted))
    t_spare_records.push_back(std::const_pointer_cast<log_record>(std::move(evicted)));
  ::ulra::assert_handler(stored <= static_cast<std::size_t>(log_level_all) * max_num_messages_per_log_level_,
                         "messages_.size() <= log_level_all * max_num_messages_per_log_level_",
                         "\"ulra/log_manager_impl.cpp\"", __LINE__, nullptr);
  return true;
}

void log_manager::shutdown() {
  {
    std::lock_guard<std::recursive_mutex> file_lock(file_mutex_);
    running_flag_ = false;
    std::lock_guard<std::mutex> list_lock(list_mutex_);
    closed_.store(true, std::memory_order_release);
  }
  writer_wake_.notify_all();
  room_.notify_all();
  // The writer itself (a handler of the exit signal running on it) cannot
  // wait for its own final pass; it makes that pass when it returns.
  if (writer_id_.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
  std::unique_lock<std::mutex> lock(wake_mutex_);
  wake_.wait(lock, [this] { return finished_.load(std::memory_order_acquire); });
}

// --- the writer's queue ---------------------------------------------------------

void log_manager::set_max_pending_records(std::size_t records) {
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    max_pending_records_ = std::max<std::size_t>(records, 1);
  }
  room_.notify_all();
}

void log_manager::set_max_pending_bytes(std::size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    max_pending_bytes_ = std::max<std::size_t>(bytes, 1);
  }
  room_.notify_all();
}

void log_manager::set_overflow_policy(log_overflow_policy policy) {
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    overflow_policy_ = policy;
  }
  room_.notify_all();
}

std::size_t log_manager::max_pending_records() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return max_pending_records_;
}

std::size_t log_manager::max_pending_bytes() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return max_pending_bytes_;
}

log_overflow_policy log_manager::overflow_policy() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return overflow_policy_;
}

std::size_t log_manager::pending_records() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return pending_.size();
}

std::size_t log_manager::pending_bytes() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return pending_bytes_;
}

// --- queries ------------------------------------------------------------------

bool log_manager::has_module(const std::string& rooted) const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return std::binary_search(modules_.begin(), modules_.end(), rooted);
}

std::vector<std::string> log_manager::get_modules() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return modules_;
}

std::vector<log_record> log_manager::collect(const std::string& prefix, std::uint32_t level_bits,
                                             std::int64_t first_sequence) const {
  const bool all_levels = level_bits & (1u << log_level_all);
  std::vector<record_ptr> found;
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    for (int level = 0; level < log_level_all; ++level) {
      if (!all_levels && !(level_bits & (1u << level))) continue;
      const auto& store = messages_[level];
      // Each queue is in sequence order: start at the first record that is
      // new enough.
      auto it = store.begin();
      if (first_sequence > 0) {
        it = std::lower_bound(store.begin(), store.end(), static_cast<std::uint64_t>(first_sequence),
                              [](const record_ptr& r, std::uint64_t s) { return r->sequence_number < s; });
      }
      for (; it != store.end(); ++it)
        if ((*it)->module.compare(0, prefix.size(), prefix) == 0) found.push_back(*it);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const record_ptr& a, const record_ptr& b) { return a->sequence_number < b->sequence_number; });
  std::vector<log_record> out;
  out.reserve(found.size());
  for (const auto& r : found) out.push_back(*r);
  return out;
}

std::vector<log_record> log_manager::get_messages(const std::string& module_prefix, std::uint32_t level_bits) const {
  return collect(module_prefix, level_bits, 0);
}

std::vector<log_record> log_manager::get_messages_since(const std::string& module_prefix, std::uint32_t level_bits,
                                                        std::int64_t first_sequence) const {
  return collect(module_prefix, level_bits, first_sequence);
}

std::uint64_t log_manager::next_sequence_number() const {
  std::lock_guard<std::mutex> lock(list_mutex_);
  return next_sequence_;
}

void log_manager::clear_messages() {
  std::lock_guard<std::mutex> lock(list_mutex_);
  for (auto& q : messages_) q.clear();
  stored_ = 0;
  std::fill(std::begin(level_counters_), std::end(level_counters_), 0);
}

bit_field<std::uint32_t> log_manager::get_level_filter() const {
  return bit_field<std::uint32_t>(level_filter_bits_.load(std::memory_order_acquire));
}

void log_manager::set_level_filter(bit_field<std::uint32_t> bits) {
  level_filter_bits_.store(bits.value(), std::memory_order_release);
}

void log_manager::set_level_filter_bit(std::uint8_t bit, bool value) {
  std::lock_guard<std::mutex> lock(list_mutex_);  // serialises read-modify-write
  bit_field<std::uint32_t> bits(level_filter_bits_.load(std::memory_order_acquire));
  bits.set_bit_value(bit, value);
  level_filter_bits_.store(bits.value(), std::memory_order_release);
}

std::string log_manager::level_name(int level) {
  static const char* const names[] = {"INFO", "WARNING", "ERROR", "DEBUG", "ANDROID", "VERBOSE"};
  if (level < 0 || level > log_level_verbose) return std::string();
  return names[level];
}

namespace {

// "2025/07/10 - 14:05:09"
void append_stamp(std::string& out, const timing::date_time& t) {
  append_int(out, t.year());
  out += '/';
  append_2(out, t.month());
  out += '/';
  append_2(out, t.day());
  out += " - ";
  append_2(out, t.hour());
  out += ':';
  append_2(out, t.minute());
  out += ':';
  append_2(out, t.second());
}

}  // namespace

void log_manager::append_line(std::string& out, const log_record& r) {
  static const std::string_view names[] = {"INFO", "WARNING", "ERROR", "DEBUG", "ANDROID", "VERBOSE"};
  append_stamp(out, r.time);
  out += " - ";
  if (!r.server_name.empty()) {
    out += r.server_name;
    out += " - ";
  }
  out += '[';
  out += r.module;
  out += "] - ";
  if (r.level >= 0 && r.level <= log_level_verbose) out += names[r.level];
  out += " : ";
  out += r.message;
}

std::string log_manager::format_line(const log_record& record) {
  std::string line;
  append_line(line, record);
  return line;
}

// --- the log file ---------------------------------------------------------------

std::string log_manager::get_log_file_name() const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  // The extension is cut from the base name only, so a dotted folder name is
  // never cut into.
  std::string name = string_utils::join_path(folder_, base_stem(base_file_name_)) + file_name_suffix_;
  if (file_name_variant_ > 0) {
    name += '_';
    append_int(name, file_name_variant_ + 1);
  }
  return name + ".txt";
}

std::string log_manager::get_temp_file_path() const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  return temp_file_path_;
}

bool log_manager::is_log_file_open() const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  return log_file_open_;
}

void log_manager::set_file_write_function(file_write_function write) {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  file_write_ = std::move(write);
}

void log_manager::release_log_file_lock() {
  if (log_file_lock_fd_ >= 0) ::close(log_file_lock_fd_);
  log_file_lock_fd_ = -1;
}

void log_manager::open_log_file() {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  folder_ = log_folder_;
  // One temporary file per writer: the process id, and for the second and
  // later log manager of a process its number, so no two writers sharing the
  // folder ever truncate or append each other's batches.
  std::string temp_name = "__tmp_";
  append_int(temp_name, static_cast<long>(::getpid()));
  if (instance_number_ > 0) {
    temp_name += '-';
    append_int(temp_name, instance_number_);
  }
  const std::string previous_temp = temp_file_path_;
  temp_file_path_ = string_utils::join_path(folder_, temp_name + "_" + base_file_name_);
  if (!previous_temp.empty() && previous_temp != temp_file_path_) ::unlink(previous_temp.c_str());

  const timing::date_time now = timing::date_time::now();
  log_start_time_ = now;
  // At most about a thousand years back; a larger setting keeps every file.
  const std::uint64_t days = std::min<std::uint64_t>(current_settings().log_file_expiration_days, 365'000);
  expiry_cut_off_ = timing::date_time::from_julian_day(now.julian_day() - static_cast<double>(days));
  const std::string suffix = file_name_suffix(now);
  // A roll-over within the second its file was opened in (a flood fills
  // 50 MiB quickly) must not land in that same file again.
  const int first_variant = suffix == file_name_suffix_ ? file_name_variant_ + 1 : 0;
  file_name_suffix_ = suffix;

  // The log file of this second that no other live writer holds: the plain
  // name, else _2, _3, ... An exclusive flock marks a file as held until its
  // writer rolls over or ends (also by a crash). A restart within the same
  // second finds the file free and appends to it, so no earlier run's lines
  // are lost. Where the file system has no flock the first free name is used
  // without one.
  release_log_file_lock();
  int fd = -1;
  for (file_name_variant_ = first_variant;; ++file_name_variant_) {
    fd = ::open(get_log_file_name().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) break;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK || file_name_variant_ >= first_variant + 98) break;
    ::close(fd);
  }
  const std::string name = get_log_file_name();
  print_stdout("Initializing Log File : " + name + "\n");
  if (fd < 0) {
    log_file_open_ = false;
    if (write_failure_throttle_.due()) print_stdout("Error: \nunable to open log file : " + name + "\n");
    return;
  }
  log_file_lock_fd_ = fd;
  struct stat st {};
  log_file_size_ = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  log_file_open_ = true;
  // The file's first lines, ahead of whatever is queued already.
  for (const char* text : {product_text_.c_str(), "Beginning of log file."}) {
    if (*text == '\0') continue;
    auto record = make_record(text, log_level_info, std::string(), timing::date_time::now(), std::string());
    if (!accept(record, false)) return;
    header_.push_back(record);
    network_log_->send(*record);
  }
}

bool log_manager::write_all(const std::string& path, int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const long n = file_write_ ? file_write_(path, fd, data, size) : ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void log_manager::append_loss_line(std::string& out, const loss& lost, const char* what) const {
  log_record r;
  r.time = timing::date_time::now();
  r.level = log_level_error;
  r.module = root_name_;
  assign_local_host_name(r.server_name);
  r.message = "Log records lost: ";
  append_int(r.message, static_cast<long>(lost.count));
  r.message += lost.count == 1 ? " record from " : " records from ";
  append_stamp(r.message, lost.first);
  r.message += " to ";
  append_stamp(r.message, lost.last);
  r.message += ' ';
  r.message += what;
  r.message += '.';
  append_line(out, r);
  out += '\n';
}

void log_manager::batch_failed(const std::vector<record_ptr>& batch) {
  const std::uint64_t n = header_.size() + batch.size();
  if (n > 0) {
    const timing::date_time& first = header_.empty() ? batch.front()->time : header_.front()->time;
    const timing::date_time& last = batch.empty() ? header_.back()->time : batch.back()->time;
    disk_loss_.add(n, first, last);
    unwritten_records_.fetch_add(n, std::memory_order_relaxed);
  }
  header_.clear();
}

void log_manager::write_records(const std::vector<record_ptr>& batch) {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  const int fd = ::open(temp_file_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    report_write_failure(temp_file_path_);
    batch_failed(batch);
    return;
  }
  const bool console = current_settings().allow_console_output;
  constexpr std::size_t chunk = 1 << 20;
  std::string& buffer = write_buffer_;
  buffer.clear();
  buffer.reserve(chunk + 4096);
  bool written = true;
  const auto spill = [&](bool last) {
    if (!last && buffer.size() < chunk) return;
    if (console) {
      std::fwrite(buffer.data(), 1, buffer.size(), stdout);
      if (last) std::fflush(stdout);
    }
    written = written && write_all(temp_file_path_, fd, buffer.data(), buffer.size());
    buffer.clear();
  };
  for (const auto& record : header_) {
    append_line(buffer, *record);
    buffer += '\n';
  }
  if (disk_loss_.count > 0) append_loss_line(buffer, disk_loss_, "could not be written to the log file");
  for (const auto& record : batch) {
    append_line(buffer, *record);
    buffer += '\n';
    spill(false);
  }
  if (queue_loss_unwritten_.count > 0)
    append_loss_line(buffer, queue_loss_unwritten_, "were left out of the log file: the log writer's queue was full");
  spill(true);
  written = (::close(fd) == 0) && written;
  // A partly written temporary file is never appended: the log file would get
  // a torn batch.
  if (!written) {
    report_write_failure(temp_file_path_);
    batch_failed(batch);
    return;
  }
  if (!append_temp_file()) {
    batch_failed(batch);
    return;
  }
  header_.clear();
  disk_loss_ = loss{};
  queue_loss_unwritten_ = loss{};

  // Checked after every batch, so a flood cannot carry the file far past the
  // threshold: at most one batch (bounded by the queue's bounds).
  if (log_file_size_ > max_log_file_size) open_log_file();
}

void log_manager::report_write_failure(const std::string& path) {
  log_file_open_ = false;
  // Once per episode: a full disk or a missing folder would otherwise print
  // this every writer pass until it is mended.
  if (!write_failure_throttle_.due()) return;
  print_stdout("Error: \nunable to open log file : " + path + "\n");
}

bool log_manager::append_temp_file() {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  // Plain file I/O: the bytes of the temporary file are appended to the log
  // file (which is created again if it was removed meanwhile).
  const std::string name = get_log_file_name();
  const int in = ::open(temp_file_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    report_write_failure(temp_file_path_);
    return false;
  }
  // Only a regular file is copied, and no more than its size when opened: a
  // temporary path that is not a plain file (a device, a pipe) must never
  // feed the log file without end.
  struct stat in_stat {};
  if (::fstat(in, &in_stat) != 0 || !S_ISREG(in_stat.st_mode)) {
    ::close(in);
    report_write_failure(temp_file_path_);
    return false;
  }
  std::uint64_t remaining = static_cast<std::uint64_t>(in_stat.st_size);
  const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  std::uint64_t size = 0;
  if (ok) {
    struct stat out_stat {};
    const bool sized = ::fstat(out, &out_stat) == 0;
    size = sized ? static_cast<std::uint64_t>(out_stat.st_size) : 0;
    static thread_local std::vector<char> buffer(1 << 20);
    while (remaining > 0) {
      const ssize_t n = ::read(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), remaining));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) break;
      if (n < 0 || !write_all(name, out, buffer.data(), static_cast<std::size_t>(n))) {
        ok = false;
        break;
      }
      remaining -= static_cast<std::uint64_t>(n);
      size += static_cast<std::uint64_t>(n);
    }
    // A batch the disk took only in part is taken back out, so the file never
    // holds a torn line and the loss count is exact.
    if (!ok && sized) {
      [[maybe_unused]] const int ignored = ::ftruncate(out, static_cast<off_t>(out_stat.st_size));
    }
    ok = (::close(out) == 0) && ok;
  }
  ::close(in);
  if (!ok) {
    report_write_failure(name);
    return false;
  }
  log_file_size_ = size;
  log_file_open_ = true;
  write_failure_throttle_.reset();
  return true;
}

void log_manager::flush_pending() {
  std::lock_guard<std::recursive_mutex> file_lock(file_mutex_);
  bool callers_wait = false;
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    // batch_ is empty here; the swap hands its capacity to the next queue.
    batch_.swap(pending_);
    pending_bytes_ = 0;
    writer_woken_ = false;
    queue_loss_unwritten_.add(queue_loss_.count, queue_loss_.first, queue_loss_.last);
    queue_loss_ = loss{};
    callers_wait = blocked_callers_ > 0;
  }
  if (callers_wait) room_.notify_all();
  // Losses alone are worth a pass: the line about them shows that writing
  // works again.
  if (!batch_.empty() || !header_.empty() || disk_loss_.count > 0 || queue_loss_unwritten_.count > 0)
    write_records(batch_);
  // A record only the batch still holds (the store has let it go) can be
  // reused: no other reference to it can appear any more.
  for (auto& record : batch_) {
    if (reusable_.size() < max_recycled_records && sole_owner(record))
      reusable_.push_back(std::const_pointer_cast<log_record>(std::move(record)));
  }
  batch_.clear();
  if (!reusable_.empty()) {
    std::lock_guard<std::mutex> lock(list_mutex_);
    const std::size_t n = std::min(reusable_.size(), max_recycled_records - std::min(max_recycled_records, recycled_.size()));
    recycled_.insert(recycled_.end(), std::make_move_iterator(reusable_.begin()),
                     std::make_move_iterator(reusable_.begin() + static_cast<std::ptrdiff_t>(n)));
  }
  reusable_.clear();
}

std::vector<std::string> log_manager::files_written_before(const timing::date_time& cut_off) const {
  std::vector<std::string> expired;
  if (folder_.empty()) return expired;
  const std::string stem = base_stem(base_file_name_);
  const std::string current = std::filesystem::path(get_log_file_name()).filename().string();
  const std::string own_temp = std::filesystem::path(temp_file_path_).filename().string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || entry_ec) continue;
    const std::string name = it->path().filename().string();
    if (name == current || name == own_temp) continue;
    if (!is_own_log_file(name, stem) && !is_temp_file(name, base_file_name_)) continue;
    const auto written = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    if (local_time_of(written) < cut_off) expired.push_back(it->path().string());
  }
  return expired;
}

std::vector<std::string> log_manager::log_files_older_than(std::uint64_t days) const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  const timing::date_time now = timing::date_time::now();
  const std::uint64_t bounded = std::min<std::uint64_t>(days, 365'000);
  return files_written_before(timing::date_time::from_julian_day(now.julian_day() - static_cast<double>(bounded)));
}

void log_manager::delete_expired_logs() {
  {
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    const std::int64_t now = timing::get_time_ms();
    // The first scan runs on the writer's first pass, not only once the
    // machine has been up for twelve hours.
    if (!expiry_scanned_ || now - last_expiry_scan_ms_ >= expiry_scan_interval_ms) {
      expiry_scanned_ = true;
      last_expiry_scan_ms_ = now;
      // Only this program's own log files (and temporary files that crashed
      // writers left) in an explicitly set logs folder are candidates: never
      // the current folder, never other files.
      if (!folder_.empty()) {
        std::vector<std::string> expired = files_written_before(expiry_cut_off_);
        std::lock_guard<std::mutex> list_lock(list_mutex_);
        expired_files_.insert(expired_files_.end(), expired.begin(), expired.end());
      }
    }
  }
  std::vector<std::string> doomed;
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    doomed.swap(expired_files_);
  }
  for (const auto& path : doomed) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a failure is retried at the next scan
  }
}

// --- the writer ---------------------------------------------------------------

void log_manager::pre_execute() {
  writer_id_.store(std::this_thread::get_id(), std::memory_order_release);
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  running_flag_ = !closed_.load(std::memory_order_acquire);
}

void log_manager::wait_for_next_pass() {
  std::unique_lock<std::mutex> lock(list_mutex_);
  writer_wake_.wait_for(lock, std::chrono::milliseconds(std::max(writer_period_ms_, 0)),
                        [this] { return writer_woken_ || closed_.load(std::memory_order_relaxed); });
}

void log_manager::execute(void*) {
  network_log_->start();
  for (;;) {
    flush_pending();
    delete_expired_logs();
    writer_passes_.fetch_add(1, std::memory_order_acq_rel);
    {
      std::lock_guard<std::recursive_mutex> lock(file_mutex_);
      if (!running_flag_) break;
    }
    wait_for_next_pass();
  }
  // Final pass: everything accepted before the closed flag was set.
  flush_pending();
  delete_expired_logs();
  {
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    if (stop_network_at_end_.load(std::memory_order_acquire)) network_log_->stop();
    // The temporary file is this writer's alone: nobody reads it after the
    // run, so it does not stay behind (one per process would pile up).
    ::unlink(temp_file_path_.c_str());
    release_log_file_lock();
  }
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    finished_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

}  // namespace ulra
