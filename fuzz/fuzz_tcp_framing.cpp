// Feeds arbitrary bytes, in arbitrary pieces, to the TCP framing of a peer
// socket (the server side of a connection) through a socket pair, with a
// small message size limit. The first byte picks the delimiter and the
// limit; the rest is the stream, each piece's length taken from the stream
// itself. Nothing may crash; no message may contain the delimiter or pass
// the limit; the bytes after the last delimiter never pass the limit by more
// than the start of a delimiter.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ulra/socket/peer_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const delimiters[] = {ulra::socket::tcp_message_delimiter, "\n", "ab", ""};
  const std::string delimiter = delimiters[data[0] & 3];
  const std::size_t limit = 1 + (data[0] >> 2);  // 1..64 bytes
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  {
    ulra::socket::peer_socket peer(pair[0]);
    peer.set_delimiter(delimiter);
    peer.set_max_message_size(limit);
    peer.set_max_queued_messages(1000);
    std::size_t at = 1;
    while (at < size && !peer.is_lost()) {
      const std::size_t piece = std::min<std::size_t>(1 + data[at] % 64, size - at - 1);
      ++at;
      if (piece == 0) break;
      if (::send(pair[1], data + at, piece, MSG_NOSIGNAL) != static_cast<ssize_t>(piece)) break;
      at += piece;
      // Reads in steps smaller than the piece, as a loaded server would.
      while (peer.receive(1 + piece / 3, 0) > 0) {
        if (!delimiter.empty() && peer.incomplete_size() >= limit + delimiter.size()) std::abort();
      }
      for (const std::string& m : peer.take_received()) {
        if (!delimiter.empty() && m.find(delimiter) != std::string::npos) std::abort();
        if (!delimiter.empty() && m.size() > limit) std::abort();
      }
    }
    if (!delimiter.empty() && peer.incomplete_size() >= limit + delimiter.size()) std::abort();
  }  // the peer closes its end
  ::close(pair[1]);
  return 0;
}
