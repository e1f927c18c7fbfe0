#include "ulra/network_log_manager.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <sstream>

#include "ulra/log_manager.h"
#include "ulra/timing/date_time.h"
#include "ulra/timing_tags.h"
#include "ulra/xml_reader.h"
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

namespace {

// A system name from another system: letters, digits, '-', '_' and '.'.
bool is_plain_system_name(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

}  // namespace

log_record network_log_manager::parse_record(const std::string& text) {
  log_record record;
  record.level = 0;
  std::istringstream is(text);
  xml_utils::xml_reader reader(is);
  reader.add_handler("id", [&] { reader.read(record.sequence_number); });
  reader.add_handler("time", [&] { reader.read(record.time); });
  reader.add_handler("module", [&] { reader.read_text(record.module); });
  reader.add_handler("level", [&] {
    std::int32_t level = 0;
    if (reader.stream() >> level) record.level = level;
  });
  reader.add_handler("message", [&] { reader.read_text(record.message); });
  reader.add_handler("server_name", [&] { reader.read_text(record.server_name); });
  reader.process_pending();
  return record;
}

void network_log_manager::on_receive(const char* bytes, std::uint64_t count) {
  if (!bytes || count == 0 || count > max_record_size) return;
  log_record record = parse_record(std::string(bytes, static_cast<std::size_t>(count)));
  if (!is_plain_system_name(record.server_name)) record.server_name = unknown_server_name;
  receive(record);
}

std::ostream& network_log_manager::save(std::ostream& os) const {
  os << "<network_log_manager>\n<network>\n";
  if (std::shared_ptr<log_transport> t = transport()) t->write_section(os);
  os << "\n</network>\n</network_log_manager>\n";
  return os;
}

void network_log_manager::load(std::istream& is) {
  const std::shared_ptr<log_transport> t = transport();
  xml_utils::xml_reader reader(is);
  reader.read_element("network_log_manager", [&] {
    // Without a transport the element is skipped whole.
    if (t) reader.add_handler("network", [&] { t->read_section(reader.stream()); });
  });
}

}  // namespace ulra
