#pragma once
// Topic-based notifications from models to the views and services that
// follow them, without either side holding the other.
//
// A model is an `observable` with a topic name; a follower is an `observer`
// subscribed to topic names with the process-wide `observer_manager`. The
// model announces a change with `notify_observers`, which calls every
// observer of its topic, in ascending address order, on the calling thread.
// A `single_thread_observer` queues what it receives, from any thread, and
// delivers it when its owner calls `process_notifications` (main thread).
//
//   class media_view : public ulra::single_thread_observer {
//    public:
//     media_view() : single_thread_observer("MEDIA_TASK_MANAGER") {}
//    protected:
//     void handle_text(ulra::observable* from, const std::string& text) override;
//   };
//
// Thread contract: subscribing, unsubscribing (observer destruction) and
// notifying may run on any thread; the manager's map is locked, but the
// observers are called without the lock. An observer must not be destroyed
// on one thread while another thread notifies its topic. An observer
// destroyed by a handler on the notifying thread is not called afterwards.
// Observers must be destroyed before the manager (process exit).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra {

// Base of data notifications; receivers compare `get_type` before they cast.
class base_notification {
 public:
  virtual ~base_notification() = default;
  virtual std::string get_type() const = 0;
};

class observable {
 public:
  explicit observable(std::string name) : name_(std::move(name)) {}
  virtual ~observable() = default;
  const std::string& get_name() const { return name_; }

 private:
  std::string name_;
};

class observer {
 public:
  observer();
  // Subscribes to `topic`.
  explicit observer(const std::string& topic);
  // Unsubscribes from every topic.
  virtual ~observer();
  observer(const observer&) = delete;
  observer& operator=(const observer&) = delete;

  // An observer may follow several topics; subscribing twice has no effect.
  void subscribe(const std::string& topic);

  virtual void receive_data(observable* from, std::shared_ptr<base_notification> data);
  virtual void receive_text(observable* from, const std::string& text);

 protected:
  std::string text_;  // free for the derived class
};

class single_thread_observer : public observer {
 public:
  single_thread_observer() = default;
  explicit single_thread_observer(const std::string& topic) : observer(topic) {}

  // Queue; may run on any thread. Derived classes override the handlers.
  void receive_data(observable* from, std::shared_ptr<base_notification> data) final;
  void receive_text(observable* from, const std::string& text) final;

  // Delivers everything queued so far: all texts, then all data, each in
  // arrival order. Entries queued meanwhile wait for the next call. Called
  // by the owner on the main thread.
  void process_notifications();

 protected:
  virtual void handle_data(observable* from, std::shared_ptr<base_notification> data);
  virtual void handle_text(observable* from, const std::string& text);

 private:
  std::recursive_mutex queue_lock_;
  std::vector<std::pair<observable*, std::string>> text_queue_;
  std::vector<std::pair<observable*, std::shared_ptr<base_notification>>> data_queue_;
};

class observer_manager : public singleton<observer_manager>, noncopyable {
 public:
  virtual ~observer_manager() = default;

  // Null observers are ignored; inserting twice has no effect.
  void subscribe(const std::string& topic, observer* o);
  // Removes `o` from every topic (topics stay).
  void unsubscribe(observer* o);

  // Copy of a topic's observers, ascending address order; creates the topic.
  std::set<observer*> get_observers(const std::string& topic);
  bool has_topic(const std::string& topic) const;
  bool is_subscribed(const std::string& topic, observer* o) const;
  // The topic's observers with their construction serials, ascending
  // address order; creates the topic.
  std::vector<std::pair<observer*, std::uint64_t>> snapshot(const std::string& topic);
  // Whether the observer constructed with `serial` still lives at `o` (a
  // new observer that reuses a freed address has another serial).
  bool is_alive(observer* o, std::uint64_t serial) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::set<observer*>> topics_;
  std::map<observer*, std::uint64_t> alive_;
  std::uint64_t next_serial_ = 0;
  friend class observer;
};

void notify_observers(observable* from, const std::string& text);
void notify_observers(observable* from, std::shared_ptr<base_notification> data);

}  // namespace ulra
