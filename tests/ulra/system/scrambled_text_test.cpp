#include "ulra/system/scrambled_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ulra::system {
namespace {

TEST(scrambled_text_test, pieces_are_joined_in_order) {
  const std::string stored = scramble_text("uniform float a;\n") + "*" + scramble_text("void main() {}\n");
  EXPECT_EQ(decode_scrambled_text(stored), "uniform float a;\nvoid main() {}\n");
  EXPECT_EQ(decode_scrambled_text(""), "");
  // The stored text is not readable as it is.
  EXPECT_EQ(stored.find("uniform"), std::string::npos);
}

TEST(scrambled_text_test, carriage_returns_become_line_feeds) {
  EXPECT_EQ(decode_scrambled_text(scramble_text("a\r\nb\r")), "a\n\nb\n");
}

TEST(scrambled_text_test, line_breaks_in_the_base64_are_accepted) {
  std::string piece = scramble_text(std::string(500, 'q') + "end");
  for (std::size_t i = 64; i < piece.size(); i += 65) piece.insert(i, "\n");
  EXPECT_EQ(decode_scrambled_text(piece), std::string(500, 'q') + "end");
}

TEST(scrambled_text_test, large_texts_cross_the_inflate_slices) {
  std::string plain;
  for (int i = 0; plain.size() < 900'000; ++i) plain += "line " + std::to_string(i * 7919 % 100003) + "\n";
  EXPECT_EQ(decode_scrambled_text(scramble_text(plain)), plain);
}

TEST(scrambled_text_test, a_damaged_piece_does_not_stop_the_next) {
  std::string damaged = scramble_text(std::string(2000, 'x'));
  damaged.resize(damaged.size() / 2);
  const std::string decoded = decode_scrambled_text(damaged + "*" + scramble_text("next"));
  EXPECT_EQ(decoded.substr(decoded.size() - 4), "next");
  EXPECT_EQ(decode_scrambled_text("not base64 at all!*" + scramble_text("ok")), "ok");
}

}  // namespace
}  // namespace ulra::system
