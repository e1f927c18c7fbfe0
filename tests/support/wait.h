#pragma once
// A bounded wait for tests that must see another thread or process act.

#include <chrono>
#include <functional>

namespace ulra::test {

// Asks `done` about every millisecond until it answers true or `limit` has
// passed; returns whether it answered true.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace ulra::test
