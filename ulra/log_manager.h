#pragma once
// The one log of the process.
//
// A record (time, level, dotted module rooted at "global", message, name of
// the system that produced it) is accepted by `log`, kept in a bounded
// in-memory store for the log window and queries, queued for the file writer
// and handed to the network log. The writer is the log manager's own worker
// thread: once per writer period, or as soon as its queue is half full, it
// formats the queued records and appends them to the run's log file in
// `log_folder_` (log_YYYY-MM-DD_HHhMMmSSs.txt), rolls over to a new file once
// the file is past 50 MiB (checked after every batch) and deletes this
// program's own log files that are older than the configured number of days.
//
// The writer's queue is bounded by records and by bytes
// (`set_max_pending_records`, `set_max_pending_bytes`). A record that finds it
// full is, by the overflow policy, either left out of the file (`drop`, the
// default: the store and the network log still get it) or waits for room
// (`block`, at most `max_block_ms`, then it is left out). Records left out,
// and records that a failing disk refused, are counted (`dropped_records`,
// `unwritten_records`) and the file gets one line per run of losses saying
// how many records were lost and from when to when, as soon as it can be
// written again.
//
// Two log managers (in one process or in two) may share a logs folder: each
// writes through a temporary file of its own, and a log file that another
// live writer holds is never written into; the second writer of the same
// second gets log_YYYY-MM-DD_HHhMMmSSs_2.txt.
//
// Most code logs through the level streams (ulra/log_stream.h), which reach
// `instance()->log` through the report hooks; `log` may also be called
// directly with the current time.
//
// Threads and locks:
// - `log` and the queries may be called from any thread. `log` takes only the
//   list lock, once and briefly, and never touches the disk; under the
//   `block` policy it may wait on that lock's condition for room.
// - All file work runs on the writer thread, except the first
//   `open_log_file`, which runs in the constructor, and `flush_pending` called
//   by another thread. File work holds the file lock; the file lock may be
//   held while the list lock is taken, never the reverse.
// - `shutdown` may be called from any thread except the writer itself, any
//   number of times; it returns once everything accepted before it has been
//   written. From then on `log` discards every record. The object is never
//   re-opened.
//
// Seams (process-wide, set by the application at start-up before the first
// record, and by tests): the log folder, the host-name source and the source
// of the two settings the writer reads; per log manager, the function that
// does the writer's file writes (`set_file_write_function`). Clocks come from
// ulra::timing::current_clock_source(), so tests move a manual clock instead
// of sleeping.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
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
#include "ulra/timing/report_throttle.h"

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

// What `log` does with a record that finds the writer's queue full.
enum class log_overflow_policy : std::uint8_t {
  drop = 0,   // the record is left out of the file and counted
  block = 1,  // the caller waits for room (at most `log_manager::max_block_ms`)
};

class log_manager : public singleton<log_manager>, noncopyable, public threading::thread {
 public:
  // Roll-over threshold: a file larger than this after a batch is replaced
  // by a new one.
  static constexpr std::uint64_t max_log_file_size = 52'428'800;
  static constexpr std::int64_t expiry_scan_interval_ms = 43'200'000;

  // Bounds of the writer's queue until changed.
  static constexpr std::size_t default_max_pending_records = 100'000;
  static constexpr std::size_t default_max_pending_bytes = std::size_t{64} << 20;
  // Under the `block` policy, the longest a caller waits for room before its
  // record is left out of the file: a writer that cannot make progress (a
  // caller holding a lock the writer needs) never stalls the program for
  // good.
  static constexpr std::int64_t max_block_ms = 1000;

  // The logs folder of the run (empty: the current folder). The application
  // sets it before the first use of the log manager; a log manager takes it
  // whenever it opens a file, so a change reaches it at its next roll-over.
  static inline std::string log_folder_;

  // The first record of every log file: the product name and version, which
  // the program sets before the first use (none while empty).
  static inline std::string product_text_;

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

  // --- the writer's queue (any thread) ---------------------------------------

  // Bounds of the queue of records waiting for the file; values below 1 are
  // taken as 1. A record is counted as its texts plus the size of a record.
  // A record larger than the whole byte bound is queued only into an empty
  // queue. Lowering a bound never removes what is queued already.
  void set_max_pending_records(std::size_t records);
  void set_max_pending_bytes(std::size_t bytes);
  void set_overflow_policy(log_overflow_policy policy);
  std::size_t max_pending_records() const;
  std::size_t max_pending_bytes() const;
  log_overflow_policy overflow_policy() const;

  // Records waiting for the writer now.
  std::size_t pending_records() const;
  std::size_t pending_bytes() const;
  // Since construction: records left out of the file because the queue was
  // full, and records lost because writing them failed (full disk, missing
  // folder).
  std::uint64_t dropped_records() const { return dropped_records_.load(std::memory_order_acquire); }
  std::uint64_t unwritten_records() const { return unwritten_records_.load(std::memory_order_acquire); }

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
  // file; then the size check. The batch is preceded by the opening records
  // of a new file and by the line about records an earlier failure lost, and
  // followed by the line about records a full queue left out. A batch that
  // cannot be written completely is lost for the file (the store keeps its
  // records) and counted: the log file reads as not open, the error is
  // printed once until a batch gets through, and nothing of the batch stays
  // in the log file.
  void write_records(const std::vector<std::shared_ptr<const log_record>>& batch);
  // Appends the temporary file to the log file; on success marks the log
  // file open again and returns true. A failed append leaves the log file as
  // it was.
  bool append_temp_file();
  // Takes the pending records and writes them (the writer does this once per
  // pass; a caller on another thread may do it to write at once).
  void flush_pending();
  void delete_expired_logs();

  // Test seam: the writer's file writes (the temporary file and the append
  // to the log file) go through this function instead of ::write; it returns
  // what ::write returns and sets errno the same way. Empty: ::write.
  using file_write_function = std::function<long(const std::string& path, int fd, const char* data, std::size_t size)>;
  void set_file_write_function(file_write_function write);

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
  // --- advanced options panel ---
  // The program's own log files (and writers' leftover temporary files) in
  // the folder of the current log file, never the files in use, last written
  // more than `days` days before now: what the expiry scan deletes under
  // that setting. Empty while no logs folder is set.
  std::vector<std::string> log_files_older_than(std::uint64_t days) const;

  // --- log window ---
  // The module every rooted module name begins with ("global").
  const std::string& root_name() const { return root_name_; }
  // The size of `get_modules` without copying the names (checked every
  // frame).
  std::size_t module_count() const {
    std::lock_guard<std::mutex> lock(list_mutex_);
    return modules_.size();
  }

 protected:
  void pre_execute() override;
  void execute(void* argument) override;

 private:
  using record_ptr = std::shared_ptr<const log_record>;

  // Records lost for the file, and from when to when (the records' times).
  struct loss {
    std::uint64_t count = 0;
    timing::date_time first;
    timing::date_time last;
    void add(std::uint64_t n, const timing::date_time& from, const timing::date_time& to);
  };

  void assign_rooted_module(std::string& out, const std::string& module) const;
  std::shared_ptr<log_record> make_record(const std::string& message, int level, const std::string& module,
                                          const timing::date_time& time, const std::string& server_name) const;
  // Takes a sequence number and stores the record; queues it for the file
  // unless `queue` is false or the queue is full (see the overflow policy).
  // False when the log is closed and the record was discarded.
  bool accept(const std::shared_ptr<log_record>& record, bool queue);
  // Stores the record; a record the store lets go of is moved to `evicted`.
  void store_locked(const record_ptr& record, record_ptr& evicted);
  bool queue_full_locked(std::size_t bytes) const;
  bool write_all(const std::string& path, int fd, const char* data, std::size_t size);
  // Counts the records of a batch (and the opening records before it) that
  // could not be written; the line about them goes into the next batch.
  void batch_failed(const std::vector<record_ptr>& batch);
  void append_loss_line(std::string& out, const loss& lost, const char* what) const;
  void add_module_locked(const std::string& module);
  // Walks the store newest to oldest; see get_messages_since.
  std::vector<log_record> collect(const std::string& module_prefix, std::uint32_t level_bits,
                                  std::int64_t first_sequence) const;
  void wait_for_next_pass();
  // Marks the log file as not open and prints the error for `path`, once per
  // run of failed batches.
  void report_write_failure(const std::string& path);
  void release_log_file_lock();

  const std::uint32_t max_num_messages_per_log_level_;
  const std::int32_t writer_period_ms_;
  const std::string root_name_ = "global";
  const std::string base_file_name_;

  // --- guarded by list_mutex_ ---
  mutable std::mutex list_mutex_;
  // The store, one queue per level, each in sequence order; queries merge them.
  std::deque<record_ptr> messages_[log_level_all];
  std::vector<record_ptr> pending_;
  std::size_t pending_bytes_ = 0;
  std::size_t max_pending_records_ = default_max_pending_records;
  std::size_t max_pending_bytes_ = default_max_pending_bytes;
  log_overflow_policy overflow_policy_ = log_overflow_policy::drop;
  // Records left out of the file since the writer last took the queue.
  loss queue_loss_;
  // The writer has been woken for the records queued now; cleared when it
  // takes them.
  bool writer_woken_ = false;
  // Callers waiting for room under the `block` policy.
  std::uint32_t blocked_callers_ = 0;
  std::condition_variable writer_wake_;
  std::condition_variable room_;
  // Finished records for reuse by the logging threads (see the writer).
  std::vector<std::shared_ptr<log_record>> recycled_;
  std::vector<std::string> expired_files_;
  std::int32_t level_counters_[log_level_all] = {};
  std::size_t stored_ = 0;  // records in the store, all levels
  std::vector<std::string> modules_;  // sorted
  std::uint64_t next_sequence_ = 0;
  std::atomic<std::uint32_t> level_filter_bits_{0};

  // --- guarded by file_mutex_ ---
  mutable std::recursive_mutex file_mutex_;
  std::string folder_;  // log_folder_ as it was when the current file was opened
  std::string temp_file_path_;
  std::string file_name_suffix_;
  // 0 for the plain name; n for the n+1-th writer of the same second.
  int file_name_variant_ = 0;
  // Holds an exclusive flock on the current log file while it is ours.
  int log_file_lock_fd_ = -1;
  std::uint64_t log_file_size_ = 0;
  // The opening records of the current file, written before the next batch.
  std::vector<record_ptr> header_;
  // The writer's batch; kept between passes so its capacity is reused.
  std::vector<record_ptr> batch_;
  std::vector<std::shared_ptr<log_record>> reusable_;  // collected from the batch, then handed on
  loss queue_loss_unwritten_;  // taken from the queue, line not yet in the file
  loss disk_loss_;
  file_write_function file_write_;
  std::string write_buffer_;
  timing::date_time log_start_time_;
  timing::date_time expiry_cut_off_;
  bool log_file_open_ = true;
  // Once per run of failed batches: reset when a batch gets through.
  timing::report_throttle write_failure_throttle_{std::numeric_limits<std::int64_t>::max()};
  bool running_flag_ = false;
  // Monotonic milliseconds of the last expiry scan; the first expiry scan
  // runs on the writer's first pass.
  std::int64_t last_expiry_scan_ms_ = 0;
  bool expiry_scanned_ = false;

  // Wakes shutdown when the writer ends.
  std::mutex wake_mutex_;
  std::condition_variable wake_;

  std::atomic<bool> stop_network_at_end_{true};
  std::atomic<bool> closed_{false};
  std::atomic<bool> servers_changed_{true};
  // Set by the writer's final pass (and while no writer runs).
  std::atomic<bool> finished_{true};
  std::atomic<std::uint64_t> writer_passes_{0};
  std::atomic<std::uint64_t> dropped_records_{0};
  std::atomic<std::uint64_t> unwritten_records_{0};
  // Distinguishes the temporary files of several log managers of a process.
  const std::uint32_t instance_number_;
  std::atomic<std::thread::id> writer_id_{};

  std::unique_ptr<network_log_manager> network_log_;
  signal<>::token_ptr peers_changed_token_;
  signal<>::token_ptr exit_token_;

  // --- advanced options panel ---
  // The candidates of the expiry scan last written before `cut_off` (local
  // time); the caller holds file_mutex_.
  std::vector<std::string> files_written_before(const timing::date_time& cut_off) const;
};

}  // namespace ulra
