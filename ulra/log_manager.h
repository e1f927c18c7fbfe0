#pragma once
// The one log of the process.
//
// A record (time, level, dotted module rooted at "global", message, name of
// the system that produced it) is accepted by `log`, kept in a bounded
// in-memory store for the log window and queries, queued for the file writer
// and handed to the network log. The writer is the log manager's own worker
// thread: once per writer period it formats the queued records and appends
// them to the run's log file in `log_folder_` (log_YYYY-MM-DD_HHhMMmSSs.txt),
// rolls over to a new file past 50 MiB and deletes this program's own log
// files that are older than the configured number of days.
//
// Most code logs through the level streams (ulra/log_stream.h), which reach
// `instance()->log` through the report hooks; `log` may also be called
// directly with the current time.
//
// Threads and locks:
// - `log` and the queries may be called from any thread. `log` takes only the
//   list lock, once and briefly, and never touches the disk.
// - All file work runs on the writer thread, except the first
//   `open_log_file`, which runs in the constructor. File work holds the file
//   lock; the file lock may be held while the list lock is taken, never the
//   reverse.
// - `shutdown` may be called from any thread except the writer itself, any
//   number of times; it returns once everything accepted before it has been
//   written. From then on `log` discards every record. The object is never
//   re-opened.
//
// Seams (process-wide, set by the application at start-up before the first
// record, and by tests): the log folder, the host-name source and the source
// of the two settings the writer reads. Clocks come from
// ulra::timing::current_clock_source(), so tests move a manual clock instead
// of sleeping.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/bit_field.h"
#include "ulra/log_stream.h"
#include "ulra/noncopyable.h"
#include "ulra/signal.h"
#include "ulra/singleton.h"
#include "ulra/threading/thread.h"
#include "ulra/timing/date_time.h"

namespace ulra {

class network_log_manager;

struct log_record {
  std::uint64_t sequence_number = ~std::uint64_t{0};
  timing::date_time time;
  std::string module;  // rooted, e.g. "global.io.artnet"
  std::int32_t level = 0;
  std::string message;
  std::string server_name;  // the producing system; the lower-case host name for local records
};

// The two settings of the configuration object that the writer reads.
struct log_settings {
  std::uint64_t log_file_expiration_days = 30;
  bool allow_console_output = true;
};

class log_manager : public singleton<log_manager>, noncopyable, public threading::thread {
 public:
  // Roll-over threshold: a file larger than this is replaced at the next size
  // check.
  static constexpr std::uint64_t max_log_file_size = 52'428'800;
  static constexpr std::int64_t size_check_interval_ms = 300'001;
  static constexpr std::int64_t expiry_scan_interval_ms = 43'200'000;

  // The logs folder of the run (empty: the current folder). The application
  // sets it before the first use of the log manager; a log manager takes it
  // whenever it opens a file, so a change reaches it at its next roll-over.
  static inline std::string log_folder_;

  // The first record of every log file: the product name and version.
  static inline std::string product_text_ = "Kaveli 11.5.13437";

  // Returns the computer's host name; "localhost" is used while none is set
  // or when it returns an empty text. Read anew for every local record.
  // Returns the previous source.
  using host_name_source = std::string (*)();
  static host_name_source set_host_name_source(host_name_source source);

  // Returns the current settings (the configuration object installs it);
  // while none is set the defaults of `log_settings` hold.
  // Returns the previous source.
  using settings_source = log_settings (*)();
  static settings_source set_settings_source(settings_source source);

  // Opens the first log file and starts the writer thread, whose pause
  // between passes is `writer_period_ms`.
  explicit log_manager(std::string base_file_name = "log.txt", std::uint32_t max_num_messages_per_log_level = 500,
                       std::int32_t writer_period_ms = 1000);
  // Shuts down (everything pending is written) and ends the writer.
  ~log_manager() override;

  // --- records --------------------------------------------------------------

  // Accepts or discards one record (see the file comment). `server_name` is
  // empty for a record of this system; a non-empty one marks a record
  // received from another system, which is stored and written but not sent
  // on.
  void log(const std::string& message, int level, const std::string& module, const timing::date_time& time,
           const std::string& server_name);

  // Stops accepting records and waits until the writer has written everything
  // pending and finished.
  void shutdown();
  bool is_closed() const { return closed_.load(std::memory_order_acquire); }

  // --- queries (any thread) -------------------------------------------------

  bool has_module(const std::string& rooted_module) const;
  std::vector<std::string> get_modules() const;
  // Stored records whose module begins with `module_prefix` and whose level's
  // bit is set in `level_bits` (bit 6: all levels), oldest first.
  std::vector<log_record> get_messages(const std::string& module_prefix, std::uint32_t level_bits) const;
  // The same, restricted to sequence numbers of at least `first_sequence`.
  std::vector<log_record> get_messages_since(const std::string& module_prefix, std::uint32_t level_bits,
                                             std::int64_t first_sequence) const;
  // The sequence number the next accepted record will get.
  std::uint64_t next_sequence_number() const;
  // Empties the store and restarts the per-level counts (the file keeps
  // everything).
  void clear_messages();

  // Bit i shows level i in the log window; bit 5 also admits VERBOSE records.
  bit_field<std::uint32_t> get_level_filter() const;
  void set_level_filter(bit_field<std::uint32_t> bits);
  void set_level_filter_bit(std::uint8_t bit, bool value);

  static std::string level_name(int level);
  // "2025/07/10 - 14:05:09 - host1 - [global.io.artnet] - WARNING : X" (the
  // server part only when the server name is not empty); no terminator.
  static std::string format_line(const log_record& record);
  static void append_line(std::string& out, const log_record& record);

  // --- the log file (writer) ------------------------------------------------

  // Starts a new log file named after the current time; called by the
  // constructor and for a roll-over.
  void open_log_file();
  std::string get_log_file_name() const;
  std::string get_temp_file_path() const;
  // Whether the log file could be opened and the last batch reached it;
  // false from a failed open or write until a batch is written again.
  bool is_log_file_open() const;
  // Writes one batch: the temporary file, then its bytes appended to the log
  // file; then the size check. A batch that cannot be written completely is
  // lost for the file (the store keeps its records): the log file reads as
  // not open and the error is printed once until a batch gets through.
  void write_records(const std::vector<std::shared_ptr<const log_record>>& batch);
  // Appends the temporary file to the log file; a success marks the log file
  // open again.
  void append_temp_file();
  // Takes the pending records and writes them (the writer does this once per
  // period; a caller on another thread may do it to write at once).
  void flush_pending();
  void delete_expired_logs();

  network_log_manager& network_log() { return *network_log_; }
  // Whether the writer stops the network log when it finishes (the exit
  // routine clears it for a quick exit).
  void set_stop_network_at_end(bool value) { stop_network_at_end_.store(value, std::memory_order_release); }
  // Set when the network log's list of systems changed; read and cleared by
  // the log window.
  bool exchange_servers_changed(bool value) { return servers_changed_.exchange(value, std::memory_order_acq_rel); }

  std::uint32_t max_num_messages_per_log_level() const { return max_num_messages_per_log_level_; }
  // Completed writer passes (for tests that must know the first pass is done).
  std::uint64_t writer_passes() const { return writer_passes_.load(std::memory_order_acquire); }

 protected:
  void pre_execute() override;
  void execute(void* argument) override;

 private:
  using record_ptr = std::shared_ptr<const log_record>;

  std::string rooted_module(const std::string& module) const;
  void add_module_locked(const std::string& module);
  // Walks the store newest to oldest; see get_messages_since.
  std::vector<log_record> collect(const std::string& module_prefix, std::uint32_t level_bits,
                                  std::int64_t first_sequence) const;
  void wait_for_next_pass();
  // Marks the log file as not open and prints the error for `path`, once per
  // run of failed batches.
  void report_write_failure(const std::string& path);

  const std::uint32_t max_num_messages_per_log_level_;
  const std::int32_t writer_period_ms_;
  const std::string root_name_ = "global";
  const std::string base_file_name_;

  // --- guarded by list_mutex_ ---
  mutable std::mutex list_mutex_;
  // The store, one queue per level, each in sequence order; queries merge them.
  std::deque<record_ptr> messages_[log_level_all];
  std::vector<record_ptr> pending_;
  std::vector<std::string> expired_files_;
  std::int32_t level_counters_[log_level_all] = {};
  std::vector<std::string> modules_;  // sorted
  std::uint64_t next_sequence_ = 0;
  std::atomic<std::uint32_t> level_filter_bits_{0};

  // --- guarded by file_mutex_ ---
  mutable std::recursive_mutex file_mutex_;
  std::string folder_;  // log_folder_ as it was when the current file was opened
  std::string temp_file_path_;
  std::string file_name_suffix_;
  timing::date_time log_start_time_;
  timing::date_time expiry_cut_off_;
  bool log_file_open_ = true;
  // Whether the current run of failed batches has been reported.
  bool write_failure_reported_ = false;
  bool running_flag_ = false;
  // Monotonic milliseconds of the last size check and expiry scan; the first
  // expiry scan runs on the writer's first pass.
  std::int64_t last_size_check_ms_ = 0;
  std::int64_t last_expiry_scan_ms_ = 0;
  bool expiry_scanned_ = false;

  // Wakes the writer early on shutdown, and shutdown when the writer ends.
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool wake_requested_ = false;

  std::atomic<bool> stop_network_at_end_{true};
  std::atomic<bool> closed_{false};
  std::atomic<bool> servers_changed_{true};
  // Set by the writer's final pass (and while no writer runs).
  std::atomic<bool> finished_{true};
  std::atomic<std::uint64_t> writer_passes_{0};
  std::atomic<std::thread::id> writer_id_{};

  std::unique_ptr<network_log_manager> network_log_;
  signal<>::token_ptr peers_changed_token_;
  signal<>::token_ptr exit_token_;
};

}  // namespace ulra
