#include "ulra/observer.h"

namespace ulra {
namespace {

// Calls `call` on each observer of the sender's topic, from a copy of the
// set, so handlers may subscribe and unsubscribe while being called. An
// observer that a handler destroyed meanwhile is skipped.
template <class Call>
void notify(observable* from, const Call& call) {
  if (from == nullptr) return;
  auto* manager = observer_manager::instance();
  const std::string& topic = from->get_name();
  for (const auto& [o, serial] : manager->snapshot(topic)) {
    if (manager->is_alive(o, serial)) call(o);
  }
}

}  // namespace

observer::observer() {
  auto* manager = observer_manager::instance();
  std::lock_guard<std::mutex> lock(manager->lock_);
  manager->alive_[this] = manager->next_serial_++;
}

observer::observer(const std::string& topic) : observer() {
  subscribe(topic);
}

observer::~observer() {
  observer_manager::instance()->unsubscribe(this);
}

void observer::subscribe(const std::string& topic) {
  observer_manager::instance()->subscribe(topic, this);
}

void observer::receive_data(observable*, std::shared_ptr<base_notification>) {}
void observer::receive_text(observable*, const std::string&) {}

void single_thread_observer::receive_data(observable* from, std::shared_ptr<base_notification> data) {
  std::lock_guard<std::recursive_mutex> lock(queue_lock_);
  data_queue_.emplace_back(from, std::move(data));
}

void single_thread_observer::receive_text(observable* from, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(queue_lock_);
  text_queue_.emplace_back(from, text);
}

void single_thread_observer::process_notifications() {
  decltype(text_queue_) texts;
  decltype(data_queue_) data;
  {
    std::lock_guard<std::recursive_mutex> lock(queue_lock_);
    texts.swap(text_queue_);
    data.swap(data_queue_);
  }
  for (auto& [from, text] : texts) handle_text(from, text);
  for (auto& [from, item] : data) handle_data(from, item);
}

void single_thread_observer::handle_data(observable*, std::shared_ptr<base_notification>) {}
void single_thread_observer::handle_text(observable*, const std::string&) {}

void observer_manager::subscribe(const std::string& topic, observer* o) {
  if (o == nullptr) return;
  std::lock_guard<std::mutex> lock(lock_);
  topics_[topic].insert(o);
}

void observer_manager::unsubscribe(observer* o) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& [topic, observers] : topics_) observers.erase(o);
  alive_.erase(o);
}

std::set<observer*> observer_manager::get_observers(const std::string& topic) {
  std::lock_guard<std::mutex> lock(lock_);
  return topics_[topic];
}

bool observer_manager::has_topic(const std::string& topic) const {
  std::lock_guard<std::mutex> lock(lock_);
  return topics_.count(topic) != 0;
}

bool observer_manager::is_subscribed(const std::string& topic, observer* o) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = topics_.find(topic);
  return it != topics_.end() && it->second.count(o) != 0;
}

std::vector<std::pair<observer*, std::uint64_t>> observer_manager::snapshot(const std::string& topic) {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::pair<observer*, std::uint64_t>> out;
  for (observer* o : topics_[topic]) {
    auto it = alive_.find(o);
    if (it != alive_.end()) out.emplace_back(o, it->second);
  }
  return out;
}

bool observer_manager::is_alive(observer* o, std::uint64_t serial) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = alive_.find(o);
  return it != alive_.end() && it->second == serial;
}

void notify_observers(observable* from, const std::string& text) {
  notify(from, [&text, from](observer* o) { o->receive_text(from, text); });
}

void notify_observers(observable* from, std::shared_ptr<base_notification> data) {
  notify(from, [&data, from](observer* o) { o->receive_data(from, data); });
}

}  // namespace ulra
