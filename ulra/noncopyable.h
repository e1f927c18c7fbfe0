#pragma once

namespace ulra {

// Empty base that forbids copying (and, by omission, moving) of the derived
// class. Derive privately or publicly; it adds no data.
class noncopyable {
 protected:
  noncopyable() = default;
  ~noncopyable() = default;

 public:
  noncopyable(const noncopyable&) = delete;
  noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace ulra
