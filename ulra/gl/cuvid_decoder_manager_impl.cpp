#include "ulra/gl/cuvid_decoder_manager.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/log_stream.h"

namespace ulra::gl {

cuvid_decoder_manager::~cuvid_decoder_manager() {
  std::lock_guard lock(mutex_);
  idle_decoders_.clear();
}

cuvid_decoder_manager::factory cuvid_decoder_manager::set_factory(factory make) {
  std::lock_guard lock(mutex_);
  factory previous = std::move(factory_);
  factory_ = std::move(make);
  return previous;
}

std::unique_ptr<h264_decoder_base> cuvid_decoder_manager::acquire(std::int32_t p1, std::int32_t p2, std::int32_t p3,
                                                                  std::int32_t p4, std::int32_t p5, bool flag) {
  const h264_decoder_params params{{p1, p2, p3, p4, p5}, flag};
  factory make;
  {
    std::lock_guard lock(mutex_);
    for (auto it = idle_decoders_.begin(); it != idle_decoders_.end(); ++it) {
      if ((*it)->matches(params)) {
        std::unique_ptr<h264_decoder_base> decoder = std::move(*it);
        idle_decoders_.erase(it);
        log_statistics("Cuvid Manager - Decoder recycled");
        return decoder;
      }
    }
    make = factory_;
  }
  if (!ULRA_ASSERT_MSG(make, "cuvid_decoder_manager::acquire : no hardware decoder is available")) return nullptr;
  // A hardware decoder takes long to make: made outside the lock, so the
  // per-frame trim and other threads' releases do not wait on it.
  std::unique_ptr<h264_decoder_base> decoder = make(params);
  if (!decoder) return nullptr;
  std::lock_guard lock(mutex_);
  ++total_count_;
  log_statistics("Cuvid Manager - Decoder created");
  return decoder;
}

void cuvid_decoder_manager::release(std::unique_ptr<h264_decoder_base> decoder) {
  std::lock_guard lock(mutex_);
  if (shut_down_.load()) {
    decoder.reset();
  } else if (decoder) {
    decoder->reset();
    idle_decoders_.push_back(std::move(decoder));
  }
  log_statistics("Cuvid Manager - Decoder released");
}

void cuvid_decoder_manager::trim() {
  std::lock_guard lock(mutex_);
  std::uint64_t bytes = idle_size();
  double gigabytes = config_singleton::instance()->h264_max_size();
  if (!(gigabytes > 0.0)) {
    // 0, negative or not a number: no idle decoder is kept. Said once in a
    // while, since the pool trims every frame.
    if (auto due = limit_throttle_.due())
      log_warning << "cuvid_decoder_manager::trim : h264_max_size is " << gigabytes
                  << " GB; idle hardware decoders are not kept." << due.note();
    gigabytes = 0.0;
  }
  const double limit_bytes = gigabytes * static_cast<double>(bytes_per_gigabyte_);
  const std::uint64_t limit = limit_bytes >= 18446744073709549568.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                     : static_cast<std::uint64_t>(limit_bytes);
  for (auto it = idle_decoders_.begin(); bytes > limit && it != idle_decoders_.end();) {
    if ((*it)->in_use()) {
      ++it;
      continue;
    }
    const std::uint64_t size = (*it)->memory_size();
    bytes = size > bytes ? 0 : bytes - size;
    it = idle_decoders_.erase(it);
    --total_count_;
    log_statistics("Cuvid Manager - Decoder destroyed");
  }
}

std::uint64_t cuvid_decoder_manager::idle_size() {
  std::lock_guard lock(mutex_);
  std::uint64_t bytes = 0;
  for (const auto& d : idle_decoders_) bytes += d->memory_size();
  return bytes;
}

std::size_t cuvid_decoder_manager::idle_count() {
  std::lock_guard lock(mutex_);
  return idle_decoders_.size();
}

std::uint64_t cuvid_decoder_manager::total_count() {
  std::lock_guard lock(mutex_);
  return total_count_;
}

bool cuvid_decoder_manager::destroy_all() {
  {
    std::lock_guard lock(mutex_);
    idle_decoders_.clear();
    log_statistics("Cuvid Manager - All decoders destroyed");
  }
  return shut_down_.exchange(true);
}

std::string cuvid_decoder_manager::statistics_line(const std::string& event) {
  std::lock_guard lock(mutex_);
  const double gb = static_cast<double>(idle_size()) / static_cast<double>(bytes_per_gigabyte_);
  char number[32];
  const auto end = std::to_chars(number, number + sizeof number, gb).ptr;
  std::ostringstream line;
  line << event << " - Size : " << std::string_view(number, static_cast<std::size_t>(end - number))
       << " GB - Count : " << idle_decoders_.size() << " Total Count : " << total_count_;
  return line.str();
}

void cuvid_decoder_manager::log_statistics(const std::string& event) {
  if (!config_singleton::get_toggle(menu_cs_dev_mode_debug)) return;
  log_info << statistics_line(event);
}

}  // namespace ulra::gl
