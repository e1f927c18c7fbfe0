#pragma once
// Simple synchronous HTTP requests through libcurl: a GET of a URL or a PUT
// of a text body. The network-message devices send their messages this way
// and only judge the outcome.
//
//   ulra::socket::http_client::global_init();   // once, at start-up
//   auto r = ulra::socket::http_client::put(url, "<cmd/>", 0);
//   if (!r.ok()) ...                             // r.code: HTTP status, 0 when none
//   ulra::socket::http_client::global_cleanup(); // once, at exit
//
// A request blocks its thread until the transfer ends (connection time-out
// 10 s, whole transfer 60 s). Redirects are followed to HTTP and HTTPS only;
// a response body is kept up to `max_body_bytes`, a larger one ends the
// transfer as a failure. Each request has its own handle, so any number may
// run at once on any threads; `global_init` and `global_cleanup` must run
// while none does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ulra/status.h"

namespace ulra::socket {

class http_client {
 public:
  // The largest response body kept (16 MiB).
  static constexpr std::size_t max_body_bytes = 16u << 20;

  // `code` is the HTTP status of the last response (0 when none arrived),
  // `message` the body received. OK for a final status from 200 to 399.
  class http_response : public ulra::status_t {
   public:
    http_response() : status_t(200, std::string()) {}
    bool ok() const override { return code >= 200 && code <= 399; }
  };

  // Content types by index: 0 "application/xml".
  static const char* content_type(int index);

  static void global_init();
  static void global_cleanup();
  static http_response get(const std::string& url);
  static http_response put(const std::string& url, const std::string& body, int content_type_index);
};

}  // namespace ulra::socket
