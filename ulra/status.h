#pragma once
// A status value: an integer code (0 means success) with a message. Derived
// types may widen what counts as success (an HTTP response: 200 to 399).

#include <cstdint>
#include <string>
#include <utility>

namespace ulra {

class status_t {
 public:
  status_t(std::int32_t code_value, std::string text) : code(code_value), message(std::move(text)) {}
  virtual ~status_t() = default;
  status_t(const status_t&) = default;
  status_t& operator=(const status_t&) = default;

  virtual bool ok() const { return code == 0; }

  std::int32_t code;
  std::string message;
};

}  // namespace ulra
