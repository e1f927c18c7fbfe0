#pragma once
// Text of an operating-system error, appended to platform failure messages.
//
//   log_warning << "read_file error : " << ulra::system::last_error_text();
//
// The shape "err=<decimal> (0x<HEX>) <system message>" is what every failure
// report of the platform layer ends with; support tools match on it. On this
// platform the codes are errno values.

#include <cstdint>
#include <string>

namespace ulra::system {

// "err=%d (0x%X) " with the code taken as signed and as unsigned, followed by
// the system's message for it; only the prefix when the system has no message
// (for example 0xFFFFFFFF gives "err=-1 (0xFFFFFFFF) ").
std::string error_text(std::uint32_t code);

// `error_text` of the calling thread's errno. Call it right after the failing
// call, on the thread that made it.
std::string last_error_text();

}  // namespace ulra::system
