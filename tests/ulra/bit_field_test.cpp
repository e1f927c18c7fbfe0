#include "ulra/bit_field.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using ulra::bit_field;

TEST(bit_field, reads_and_writes_single_bits_up_to_the_top_bit) {
  struct step {
    std::uint8_t bit;
    bool value;
    std::uint32_t expected;
  };
  const step steps[] = {
      {0, true, 0x1u},          {31, true, 0x80000001u}, {31, true, 0x80000001u},  // twice true: unchanged
      {5, true, 0x80000021u},   {0, false, 0x80000020u}, {31, false, 0x00000020u},
  };
  ulra::test::log_capture capture;
  bit_field<std::uint32_t> f;
  for (const auto& s : steps) {
    f.set_bit_value(s.bit, s.value);
    EXPECT_EQ(f.value(), s.expected) << "bit " << int(s.bit);
    EXPECT_EQ(f.get_bit_value(s.bit), s.value);
  }
  EXPECT_TRUE(capture.empty());
}

TEST(bit_field, out_of_range_index_is_reported_and_changes_nothing) {
  bit_field<std::uint32_t> f(0x5u);
  ulra::test::log_capture capture;
  f.set_bit_value(32, true);
  EXPECT_FALSE(f.get_bit_value(40));
  EXPECT_EQ(f.value(), 0x5u);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.level, ulra::log_level_error);
    EXPECT_EQ(r.module, "global");
  }
  const std::string expr = "bit < (int)sizeof( type ) * 8";
  EXPECT_NE(records[0].message.find("\nAssertion: " + expr + "\nMsg: bit_field::set_bit_value : invalid bit index\n"),
            std::string::npos)
      << records[0].message;
  EXPECT_NE(records[1].message.find("\nAssertion: " + expr + "\nMsg: bit_field::get_bit_value : invalid bit index\n"),
            std::string::npos)
      << records[1].message;
  EXPECT_EQ(records[0].message.rfind("ULRA_ASSERT\nFile: \"ulra/bit_field.h\"\nLine: ", 0), 0u);
}

TEST(bit_field, three_bit_set_skips_only_the_bad_index) {
  bit_field<std::uint32_t> f;
  ulra::test::log_capture capture;
  f.set_bits(1, 200, 4);
  EXPECT_EQ(f.value(), 0x12u);
  EXPECT_EQ(capture.size(), 1u);
}

TEST(bit_field, narrow_types_check_their_own_width) {
  bit_field<std::uint8_t> f;
  ulra::test::log_capture capture;
  f.set_bit_value(7, true);
  f.set_bit_value(8, true);
  EXPECT_EQ(f.value(), 0x80u);
  EXPECT_EQ(capture.size(), 1u);
}

}  // namespace
