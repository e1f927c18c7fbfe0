#pragma once
// Program texts (shader sources) that the executable carries scrambled and
// compressed, so they do not read as plain text in the binary. This hides
// texts; it protects nothing and no security rests on it.
//
// The stored form: pieces separated by "*"; each piece is Base64 (line
// breaks allowed) of one zlib stream whose bytes were combined with
// `scramble_key` by exclusive-or. The plain text is the inflated pieces in
// order, with every carriage return turned into a line feed.
//
// Pure functions; any thread.

#include <cstdint>
#include <string>

namespace ulra::system {

// Shared with the tool that produces the stored texts.
inline constexpr std::uint8_t scramble_key = 0x5A;

// A damaged piece gives what was inflated before the damage; decoding goes
// on with the next piece. Nothing is reported.
std::string decode_scrambled_text(const std::string& stored);

// The producing side: one piece for `plain`.
std::string scramble_text(const std::string& plain);

}  // namespace ulra::system
