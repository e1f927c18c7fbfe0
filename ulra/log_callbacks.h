#pragma once
// The process-wide log callback table: integer key -> function taking a text.
// It lets the platform layer report failures without depending on the log
// manager. The framework installs three entries (ulra::install_framework_hooks):
// key 0 logs an ERROR record, key 1 a WARNING, key 2 an INFO, each with an
// empty module and the current time.
//
// Thread safety: every operation may be called from any thread. A callback is
// called outside the table's lock, so it may itself use the table.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace ulra {

class log_callbacks {
 public:
  using callback = std::function<void(const std::string&)>;

  // Inserts or replaces (or, with an empty function, clears) an entry.
  static void set(int key, callback fn) {
    std::lock_guard<std::mutex> lock(mutex());
    table()[key] = std::move(fn);
  }

  // Calls the entry of `key` when it holds a function; a missing key gets an
  // empty entry. Returns whether a function was called.
  static bool call(int key, const std::string& text) {
    callback fn;
    {
      std::lock_guard<std::mutex> lock(mutex());
      fn = table()[key];
    }
    if (!fn) return false;
    fn(text);
    return true;
  }

  static bool has(int key) {
    std::lock_guard<std::mutex> lock(mutex());
    auto it = table().find(key);
    return it != table().end() && static_cast<bool>(it->second);
  }

 private:
  // Never destroyed: reports may arrive from static destructors at exit.
  static std::map<int, callback>& table() {
    static auto* t = new std::map<int, callback>();
    return *t;
  }
  static std::mutex& mutex() {
    static auto* m = new std::mutex();
    return *m;
  }
};

// Reports `text` through the callback of key 0: an ERROR record of module
// "global" once the framework is set up.
inline void log_to_callback(const std::string& text) { log_callbacks::call(0, text); }

}  // namespace ulra
