#include "ulra/log_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

std::string local_host_name() {
  std::string name;
  if (auto source = g_host_name_source.load(std::memory_order_acquire)) name = source();
  if (name.empty()) return "localhost";
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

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

// Whether `name` is a log file of this base name: <stem>_Y-MM-DD_HHhMMmSSs.txt.
bool is_own_log_file(const std::string& name, const std::string& stem) {
  std::string_view n(name);
  if (n.size() <= stem.size() + 1 || n.substr(0, stem.size()) != stem || n[stem.size()] != '_') return false;
  n.remove_prefix(stem.size() + 1);
  if (n.size() < 4 || n.substr(n.size() - 4) != ".txt") return false;
  n.remove_suffix(4);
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

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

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
      base_file_name_(std::move(base_file_name)) {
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
}

// --- records ----------------------------------------------------------------

std::string log_manager::rooted_module(const std::string& module) const {
  if (module.empty()) return root_name_;
  // Already rooted only when it is the root itself or a dotted child of it. A
  // module that merely shares the root's first letters ("gl", "globalx") is
  // rooted like any other, so it appears in the module tree under "global".
  if (module == root_name_) return module;
  if (module.size() > root_name_.size() && module.compare(0, root_name_.size(), root_name_) == 0 &&
      module[root_name_.size()] == '.')
    return module;
  return root_name_ + "." + module;
}

void log_manager::add_module_locked(const std::string& module) {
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

void log_manager::log(const std::string& message, int level, const std::string& module,
                      const timing::date_time& time, const std::string& server_name) {
  if (level == log_level_debug || closed_.load(std::memory_order_acquire) ||
      static_cast<unsigned>(level) > static_cast<unsigned>(log_level_verbose))
    return;
  if (level == log_level_verbose &&
      !(level_filter_bits_.load(std::memory_order_acquire) & (1u << log_level_verbose)))
    return;

  auto record = std::make_shared<log_record>();
  record->time = time;
  record->level = level;
  record->message = message;
  record->module = rooted_module(module);
  record->server_name = server_name.empty() ? local_host_name() : server_name;

  std::size_t stored = 0;
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    // Checked again under the lock that shutdown sets it under: a record that
    // gets in here is in the pending list before the writer's final pass.
    if (closed_.load(std::memory_order_relaxed)) return;
    record->sequence_number = next_sequence_++;
    pending_.push_back(record);
    auto& store = messages_[level];
    store.push_back(record);
    add_module_locked(record->module);
    // The counter only matters up to cap + 1; saturating keeps it from
    // overflowing in a long run.
    if (static_cast<std::uint32_t>(level_counters_[level]) <= max_num_messages_per_log_level_) ++level_counters_[level];
    if (static_cast<std::uint32_t>(level_counters_[level]) > max_num_messages_per_log_level_ && !store.empty())
      store.pop_front();
    for (const auto& q : messages_) stored += q.size();
  }
  ::ulra::assert_handler(stored <= static_cast<std::size_t>(log_level_all) * max_num_messages_per_log_level_,
                         "messages_.size() <= log_level_all * max_num_messages_per_log_level_",
                         "\"ulra/log_manager_impl.cpp\"", __LINE__, nullptr);

  if (server_name.empty()) network_log_->send(*record);
}

void log_manager::shutdown() {
  {
    std::lock_guard<std::recursive_mutex> file_lock(file_mutex_);
    running_flag_ = false;
    std::lock_guard<std::mutex> list_lock(list_mutex_);
    closed_.store(true, std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    wake_requested_ = true;
  }
  wake_.notify_all();
  // The writer itself (a handler of the exit signal running on it) cannot
  // wait for its own final pass; it makes that pass when it returns.
  if (writer_id_.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
  std::unique_lock<std::mutex> lock(wake_mutex_);
  wake_.wait(lock, [this] { return finished_.load(std::memory_order_acquire); });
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

void log_manager::append_line(std::string& out, const log_record& r) {
  append_int(out, r.time.year());
  out += '/';
  append_2(out, r.time.month());
  out += '/';
  append_2(out, r.time.day());
  out += " - ";
  append_2(out, r.time.hour());
  out += ':';
  append_2(out, r.time.minute());
  out += ':';
  append_2(out, r.time.second());
  out += " - ";
  if (!r.server_name.empty()) {
    out += r.server_name;
    out += " - ";
  }
  out += '[';
  out += r.module;
  out += "] - ";
  out += level_name(r.level);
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
  return string_utils::join_path(folder_, base_stem(base_file_name_)) + file_name_suffix_ + ".txt";
}

std::string log_manager::get_temp_file_path() const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  return temp_file_path_;
}

bool log_manager::is_log_file_open() const {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  return log_file_open_;
}

void log_manager::open_log_file() {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  folder_ = log_folder_;
  temp_file_path_ = string_utils::join_path(folder_, "__tmp_" + base_file_name_);
  const timing::date_time now = timing::date_time::now();
  log_start_time_ = now;
  // At most about a thousand years back; a larger setting keeps every file.
  const std::uint64_t days = std::min<std::uint64_t>(current_settings().log_file_expiration_days, 365'000);
  expiry_cut_off_ = timing::date_time::from_julian_day(now.julian_day() - static_cast<double>(days));
  file_name_suffix_ = file_name_suffix(now);

  const std::string name = get_log_file_name();
  print_stdout("Initializing Log File : " + name + "\n");
  // An existing file of the same name (a restart within the same second) is
  // appended to rather than truncated, so no earlier run's lines are lost.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_file_open_ = false;
    print_stdout("Error: \nunable to open log file : " + name + "\n");
    return;
  }
  ::close(fd);
  log_file_open_ = true;
  log(product_text_, log_level_info, std::string(), timing::date_time::now(), std::string());
  log("Beginning of log file.", log_level_info, std::string(), timing::date_time::now(), std::string());
}

void log_manager::write_records(const std::vector<record_ptr>& batch) {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  const int fd = ::open(temp_file_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log_file_open_ = false;
    write_failure_reported_ = true;
    print_stdout("Error: \nunable to open log file : " + temp_file_path_ + "\n");
    return;
  }
  const bool console = current_settings().allow_console_output;
  constexpr std::size_t chunk = 1 << 20;
  std::string buffer;
  buffer.reserve(chunk + 4096);
  bool written = true;
  for (const auto& record : batch) {
    append_line(buffer, *record);
    buffer += '\n';
    if (buffer.size() >= chunk) {
      if (console) std::fwrite(buffer.data(), 1, buffer.size(), stdout);
      written = written && write_all(fd, buffer.data(), buffer.size());
      buffer.clear();
    }
  }
  if (console) {
    std::fwrite(buffer.data(), 1, buffer.size(), stdout);
    std::fflush(stdout);
  }
  written = written && write_all(fd, buffer.data(), buffer.size());
  written = (::close(fd) == 0) && written;
  // A partly written temporary file is never appended: the log file would get
  // a torn batch.
  if (!written) {
    report_write_failure(temp_file_path_);
    return;
  }
  append_temp_file();

  const std::int64_t now = timing::get_time_ms();
  if (now - last_size_check_ms_ < size_check_interval_ms) return;
  last_size_check_ms_ = now;
  struct stat st {};
  if (::stat(get_log_file_name().c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > max_log_file_size)
    open_log_file();
}

void log_manager::report_write_failure(const std::string& path) {
  log_file_open_ = false;
  // Once per episode: a full disk would otherwise print this every writer
  // period until it is freed.
  if (write_failure_reported_) return;
  write_failure_reported_ = true;
  print_stdout("Error: \nunable to open log file : " + path + "\n");
}

void log_manager::append_temp_file() {
  std::lock_guard<std::recursive_mutex> lock(file_mutex_);
  // Plain file I/O: the bytes of the temporary file are appended to the log
  // file (which is created again if it was removed meanwhile).
  const std::string name = get_log_file_name();
  const int in = ::open(temp_file_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    report_write_failure(temp_file_path_);
    return;
  }
  // Only a regular file is copied, and no more than its size when opened: a
  // temporary path that is not a plain file (a device, a pipe) must never
  // feed the log file without end.
  struct stat in_stat {};
  if (::fstat(in, &in_stat) != 0 || !S_ISREG(in_stat.st_mode)) {
    ::close(in);
    report_write_failure(temp_file_path_);
    return;
  }
  std::uint64_t remaining = static_cast<std::uint64_t>(in_stat.st_size);
  const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  if (ok) {
    static thread_local std::vector<char> buffer(1 << 20);
    while (remaining > 0) {
      const ssize_t n = ::read(in, buffer.data(), std::min<std::uint64_t>(buffer.size(), remaining));
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) break;
      if (n < 0 || !write_all(out, buffer.data(), static_cast<std::size_t>(n))) {
        ok = false;
        break;
      }
      remaining -= static_cast<std::uint64_t>(n);
    }
    ok = (::close(out) == 0) && ok;
  }
  ::close(in);
  if (!ok) {
    report_write_failure(name);
    return;
  }
  log_file_open_ = true;
  write_failure_reported_ = false;
}

void log_manager::flush_pending() {
  std::vector<record_ptr> batch;
  {
    std::lock_guard<std::mutex> lock(list_mutex_);
    batch.swap(pending_);
  }
  if (!batch.empty()) {
    std::lock_guard<std::recursive_mutex> lock(file_mutex_);
    write_records(batch);
  }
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
      // Only this program's own log files in an explicitly set logs folder
      // are candidates: never the current folder, never other files.
      if (!folder_.empty()) {
        const std::string stem = base_stem(base_file_name_);
        const std::string current = std::filesystem::path(get_log_file_name()).filename().string();
        std::vector<std::string> expired;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
          std::error_code entry_ec;
          if (!it->is_regular_file(entry_ec) || entry_ec) continue;
          const std::string name = it->path().filename().string();
          if (name == current || !is_own_log_file(name, stem)) continue;
          const auto written = it->last_write_time(entry_ec);
          if (entry_ec) continue;
          if (local_time_of(written) < expiry_cut_off_) expired.push_back(it->path().string());
        }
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
  std::unique_lock<std::mutex> lock(wake_mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(writer_period_ms_, 0)), [this] { return wake_requested_; });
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
  }
  {
    std::lock_guard<std::mutex> lock(wake_mutex_);
    finished_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
}

}  // namespace ulra
