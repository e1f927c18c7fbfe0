#pragma once
// Lazily created process-wide instances.
//
//   class directory_manager : public singleton<directory_manager>, noncopyable { ... };
//   directory_manager::instance()->set_path(8, logs);
//   ...
//   directory_manager::destroy();  // at shutdown, in the application's order
//
// `instance` creates the object with its default constructor on first use,
// under a recursive mutex of its own type (so a constructor may reach other
// singletons, or its own type's lock again, without deadlock), and returns it
// without locking afterwards. `destroy` deletes it; the next `instance` call
// creates a fresh one. If the constructor throws, nothing is stored and the
// next call tries again.
//
// Thread contract: `instance` may be called from any thread at any time.
// `destroy` is for shutdown: the caller guarantees that no other thread still
// uses the instance (a pointer obtained before `destroy` dangles after it).

#include <atomic>
#include <mutex>

namespace ulra {

template <class T>
class singleton {
 public:
  static T* instance() {
    if (created_.load(std::memory_order_acquire)) {
      T* p = instance_.load(std::memory_order_acquire);
      if (p) return p;
    }
    std::lock_guard<std::recursive_mutex> lock(type_lock());
    T* p = instance_.load(std::memory_order_acquire);
    if (!p) {
      p = new T();  // a throwing constructor frees the memory and leaves nothing stored
      instance_.store(p, std::memory_order_release);
      created_.store(true, std::memory_order_release);
    }
    return p;
  }

  static void destroy() {
    T* p = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(type_lock());
      created_.store(false, std::memory_order_release);
      p = instance_.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Deleted outside the lock: a destructor that reaches `instance` of its
    // own type must not find the half-destroyed object.
    delete p;
  }

  // True while an instance exists; never creates one.
  static bool exists() { return instance_.load(std::memory_order_acquire) != nullptr; }

 protected:
  singleton() = default;
  ~singleton() = default;

 private:
  static std::recursive_mutex& type_lock() {
    // Never destroyed, so an `instance` call from a static destructor at
    // process exit still finds a usable lock.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
  }

  static inline std::atomic<T*> instance_{nullptr};
  static inline std::atomic<bool> created_{false};
};

}  // namespace ulra
