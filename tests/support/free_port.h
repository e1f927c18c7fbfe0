#pragma once
// Loopback ports for tests that open real sockets.

#include <vector>

namespace ulra::test {

// A loopback port that is free for both UDP and TCP at the moment of the
// call, below 65000 (the range above is left to ports the tests derive from
// it); 0 when none was found.
int free_port();

// `count` distinct free ports, in ascending order (fewer when the system ran
// out).
std::vector<int> free_ports(int count);

}  // namespace ulra::test
