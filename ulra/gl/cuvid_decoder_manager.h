#pragma once
// The process-wide pool of hardware H.264 decoders.
//
// Creating a hardware decoder is expensive, so a media decoder that stops
// using one hands it back (`release`) and the next `acquire` with the same six
// creation values gets it again. Idle decoders are bounded by the setting
// `h264_max_size` (gigabytes) and trimmed once per frame, oldest first.
//
// The decoders themselves belong to the media codecs: they derive from
// `h264_decoder_base` and the codec layer installs the factory that builds
// them (`set_factory`). The pool only compares creation values, measures,
// resets and destroys.
//
// Threads: `acquire` and `release` come from any thread that opens or closes
// media, `trim` and `destroy_all` from the main thread. Every operation holds
// the pool's recursive mutex for its whole work, decoder construction, reset
// and destruction included, so decoders are built and destroyed one at a
// time process-wide.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::gl {

// The six creation values of a decoder, in `acquire`'s order; their meaning
// is the decoder's.
struct h264_decoder_params {
  std::int32_t values[5] = {0, 0, 0, 0, 0};
  bool flag = false;
  bool operator==(const h264_decoder_params&) const = default;
};

// What the pool needs of a hardware decoder.
class h264_decoder_base {
 public:
  virtual ~h264_decoder_base() = default;
  // True when created with exactly these values (all six compared).
  virtual bool matches(const h264_decoder_params& params) const = 0;
  // Bytes of its frame textures and other buffers, under its own mutex.
  virtual std::uint64_t memory_size() const = 0;
  // Forgets the current output frame, so a reused decoder starts without one.
  virtual void reset() = 0;
  // True while work it started is still in flight or its output is still
  // read (an asynchronous decode, a texture being uploaded). Trimming skips
  // such a decoder; it is destroyed by a later trim once it is done.
  virtual bool in_use() const { return false; }
};

class cuvid_decoder_manager : public ulra::singleton<cuvid_decoder_manager>, ulra::noncopyable {
 public:
  using factory = std::function<std::unique_ptr<h264_decoder_base>(const h264_decoder_params&)>;

  cuvid_decoder_manager() = default;
  ~cuvid_decoder_manager();

  // Installs the constructor of new decoders and returns the previous one.
  factory set_factory(factory make);

  // A decoder with exactly these creation values: the oldest matching idle
  // one, else a new one. Empty only when no factory is installed (reported)
  // or the factory gave nothing; a throwing factory's exception propagates.
  std::unique_ptr<h264_decoder_base> acquire(std::int32_t p1, std::int32_t p2, std::int32_t p3, std::int32_t p4,
                                             std::int32_t p5, bool flag);
  // Takes the decoder back (reset, kept idle), or destroys it after
  // `destroy_all`. An empty pointer is accepted.
  void release(std::unique_ptr<h264_decoder_base> decoder);
  // Destroys idle decoders, oldest first, while their bytes exceed
  // `h264_max_size`; decoders still in use are skipped. Once per frame.
  void trim();
  std::uint64_t idle_size();
  std::size_t idle_count();
  std::uint64_t total_count();
  // Destroys every idle decoder and switches to shut-down mode; returns
  // whether the pool was already shut down.
  bool destroy_all();
  // The statistics line, written while "Dev Mode Debug" is on.
  void log_statistics(const std::string& event);
  // The line itself, whether or not it is written.
  std::string statistics_line(const std::string& event);

  static constexpr std::uint64_t bytes_per_gigabyte_ = 1073741824ull;

 private:
  std::recursive_mutex mutex_;
  std::list<std::unique_ptr<h264_decoder_base>> idle_decoders_;
  std::uint64_t total_count_ = 0;
  std::atomic<bool> shut_down_{false};
  factory factory_;
  ulra::timing::report_throttle limit_throttle_;
};

}  // namespace ulra::gl
