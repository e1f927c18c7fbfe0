#pragma once
// The network part of the log: every record this system logs is sent to the
// other systems of the installation, and their records are logged here with
// the sender's name as server name.
//
// The mesh that carries the records (UDP port 55507) lives in the networking
// layer, above the framework core in the link order, so it reaches the log
// through the abstract `log_transport` that the application installs at
// start-up. Without a transport the network log does nothing: records are
// stored and written locally only.
//
// Thread safety: `send` is called by every logging thread, `start`/`stop` by
// the log manager's writer, `receive` by the transport's receiving thread,
// `set_transport` by the application; all may overlap.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/signal.h"

namespace ulra {

struct log_record;
class log_manager;

// The mesh as the log uses it. Implementations are thread-safe.
class log_transport {
 public:
  virtual ~log_transport() = default;
  // Opens the socket and the receiving thread (called by the log writer when
  // it starts) / closes them (when it finishes).
  virtual void start() = 0;
  virtual void stop() = 0;
  // Whether at least one other system is known to send to.
  virtual bool has_destinations() const = 0;
  // Queues a copy of the bytes for every other system.
  virtual void send(const char* bytes, std::size_t length) = 0;
  // This system's name in the mesh.
  virtual std::string own_name() const = 0;

  // What the log window shows and changes: the known systems, whether one
  // is unreachable, and which system sends its records to which (a system
  // shows another's records when that one sends to it).
  virtual std::vector<std::string> server_names() const { return {}; }
  virtual bool is_unreachable(const std::string& /*name*/) const { return true; }
  virtual bool has_destination(const std::string& /*server*/, const std::string& /*destination*/) const {
    return false;
  }
  virtual void set_destination(const std::string& /*server*/, const std::string& /*destination*/, bool /*on*/) {}

  // The mesh's own element of the project data store (known systems and
  // their destinations, the port, the group) and its reader, which starts at
  // the element's opening tag.
  virtual void write_section(std::ostream& /*os*/) const {}
  virtual void read_section(std::istream& /*is*/) {}
};

class network_log_manager : noncopyable {
 public:
  static constexpr std::uint16_t port = 55507;

  // `owner` receives the records that arrive from other systems.
  explicit network_log_manager(log_manager& owner);
  ~network_log_manager();

  // Installs (or, with null, removes) the transport. A transport installed
  // after the writer started is started here.
  void set_transport(std::shared_ptr<log_transport> transport);
  std::shared_ptr<log_transport> transport() const;

  void start();
  void stop();

  // Sends a record of this system to the other systems when a transport with
  // destinations is installed; otherwise nothing.
  void send(const log_record& record);

  // A record received from another system (decoded by the transport): logged
  // locally with the current time and its server name, so it is stored and
  // written but never sent on. A record without a server name is treated as
  // this system's own.
  void receive(const log_record& record);

  // The remote log record text: "id", "time", "module", "level", "message"
  // and "server_name" elements in that order, texts escaped.
  static std::string serialize_record(const log_record& record);

  // The record read back from a remote log record text; missing elements
  // keep the defaults (sequence number -1, level 0, empty texts), unknown
  // ones are skipped.
  static log_record parse_record(const std::string& text);

  // The bytes of one message received from another system (transport
  // thread). Texts longer than `max_record_size` are dropped. A record
  // whose server name is missing or is no plain system name is logged under
  // `unknown_server_name`, so it is never taken for this system's own record
  // and sent on.
  void on_receive(const char* bytes, std::uint64_t count);
  static constexpr std::uint64_t max_record_size = 65507;
  static constexpr const char* unknown_server_name = "unknown";

  // The section of the project data store: "<network_log_manager>",
  // "<network>", the mesh's element, "</network>", "</network_log_manager>",
  // each followed by a line feed.
  std::ostream& save(std::ostream& os) const;
  // Reads the section back, called right after the store's reader has read
  // its own enclosing "<network_log_manager>": when the next element is this
  // section, its "network" element goes to the transport; otherwise the
  // stream is set back and nothing is read.
  void load(std::istream& is);

  // Emitted (on the transport's thread) when the list of known systems
  // changes.
  signal<> peers_changed;

 private:
  log_manager& owner_;
  mutable std::mutex mutex_;
  std::shared_ptr<log_transport> transport_;
  std::atomic<bool> has_transport_{false};  // lets `send` skip the lock while there is none
  bool started_ = false;
};

}  // namespace ulra
