#pragma once
// The two TCP endpoints on the socket base: a client socket that connects to
// a host given by name or dotted address, and a listening server socket.

#include <atomic>
#include <cstdint>
#include <string>

#include "ulra/socket/socket.h"

namespace ulra::socket {

class socket_client : public socket {
 public:
  socket_client() : socket(kind_tcp) {}
  std::string get_log_module() const override { return "network.socket.client"; }

  // Reopens the handle and connects. A host text with a "." is taken as a
  // dotted address (never resolved); any other is resolved by name. After a
  // logged failure the call pauses (1000 ms by default) so a caller that
  // retries in a loop does not spin; a target that keeps refusing is logged
  // and paused for once, until a connect succeeds.
  bool connect(const std::string& host, int port, bool verbose);

  // The pause after a logged connection failure (tests shorten it).
  void set_failure_pause_ms(int ms) { failure_pause_ms_ = ms; }

 private:
  // Atomic: set from the owner's thread while a connect on the client's
  // thread holds the socket lock through its pause.
  std::atomic<int> failure_pause_ms_{1000};
};

class socket_server : public socket {
 public:
  // Creates, binds (address reuse on, all local addresses) and listens; mode
  // 1 makes the handle non-blocking. Failures leave the handle invalid.
  socket_server(int port, int backlog, int mode);
  std::string get_log_module() const override { return "network.socket.server"; }

  // Accepts one pending connection; -1 when there is none or it fails.
  int accept_handle();
  // The port the handle is bound to (the given one, or the system's choice
  // for port 0); -1 when invalid.
  int get_local_port() const;
};

}  // namespace ulra::socket
