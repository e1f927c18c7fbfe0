#include "ulra/network_log_manager.h"

#include <sstream>

#include "ulra/log_manager.h"
#include "ulra/timing/date_time.h"
#include "ulra/xml_utils.h"

namespace ulra {

network_log_manager::network_log_manager(log_manager& owner) : owner_(owner) {}

network_log_manager::~network_log_manager() {
  std::shared_ptr<log_transport> t;
  bool started = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    t = std::move(transport_);
    started = started_;
    has_transport_.store(false, std::memory_order_release);
  }
  if (t && started) t->stop();
}

void network_log_manager::set_transport(std::shared_ptr<log_transport> transport) {
  std::shared_ptr<log_transport> old;
  bool started = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = std::move(transport_);
    transport_ = std::move(transport);
    started = started_;
    has_transport_.store(transport_ != nullptr, std::memory_order_release);
    if (started && transport_) transport_->start();
  }
  if (old && started) old->stop();
}

std::shared_ptr<log_transport> network_log_manager::transport() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transport_;
}

void network_log_manager::start() {
  std::lock_guard<std::mutex> lock(mutex_);
  started_ = true;
  if (transport_) transport_->start();
}

void network_log_manager::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ && transport_) transport_->stop();
  started_ = false;
}

void network_log_manager::send(const log_record& record) {
  if (!has_transport_.load(std::memory_order_acquire)) return;
  std::shared_ptr<log_transport> t = transport();
  if (!t || !t->has_destinations()) return;
  log_record copy = record;
  copy.server_name = t->own_name();
  const std::string text = serialize_record(copy);
  t->send(text.data(), text.size());
}

void network_log_manager::receive(const log_record& record) {
  owner_.log(record.message, record.level, record.module, timing::date_time::now(), record.server_name);
}

std::string network_log_manager::serialize_record(const log_record& record) {
  std::ostringstream out;
  xml_utils::xml_writer w(out);
  w.write("id", record.sequence_number);
  w.write("time", record.time);
  w.write("module", record.module);
  w.write("level", record.level);
  w.write("message", record.message);
  w.write("server_name", record.server_name);
  return out.str();
}

}  // namespace ulra
