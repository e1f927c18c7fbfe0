// The hardware decoder pool with a fake decoder: reuse by creation values,
// trimming to the memory limit, shut-down mode and the statistics line.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "support/wait.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/cuvid_decoder_manager.h"

namespace ulra::gl::test {
namespace {

constexpr std::uint64_t mib = 1024ull * 1024ull;

struct fake_decoder : h264_decoder_base {
  fake_decoder(const h264_decoder_params& p, std::uint64_t size, int number) : params(p), bytes(size), id(number) {}
  bool matches(const h264_decoder_params& p) const override { return p == params; }
  std::uint64_t memory_size() const override { return bytes; }
  void reset() override { frame_index = -1; }
  bool in_use() const override { return busy; }
  h264_decoder_params params;
  std::uint64_t bytes;
  int id;
  int frame_index = 5;
  bool busy = false;
};

int id_of(const std::unique_ptr<h264_decoder_base>& d) { return static_cast<const fake_decoder&>(*d).id; }

class cuvid_decoder_manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_.set_factory([this](const h264_decoder_params& p) {
      return std::make_unique<fake_decoder>(p, next_bytes_, ++created_);
    });
  }
  void set_limit_gb(double gb) { config_singleton::instance()->set_h264_max_size(gb); }

  ulra::test::scoped_restore limit_ = ulra::test::scoped_setting(
      [] { return config_singleton::instance()->h264_max_size(); },
      [](double v) { config_singleton::instance()->set_h264_max_size(v); }, 2.0);
  ulra::test::scoped_restore dev_mode_ = ulra::test::scoped_setting(
      [] { return config_singleton::get_toggle(menu_cs_dev_mode_debug); },
      [](bool v) { config_singleton::set_toggle(menu_cs_dev_mode_debug, v); }, false);
  cuvid_decoder_manager pool_;
  std::uint64_t next_bytes_ = 512 * mib;
  int created_ = 0;
};

TEST_F(cuvid_decoder_manager_test, reuses_the_oldest_idle_decoder_with_all_six_values_equal) {
  auto a = pool_.acquire(1920, 1080, 2, 3, 4, true);
  auto b = pool_.acquire(1920, 1080, 2, 3, 4, true);
  EXPECT_EQ(pool_.total_count(), 2u);
  pool_.release(std::move(a));
  pool_.release(std::move(b));
  EXPECT_EQ(pool_.idle_count(), 2u);

  // Any one value differing makes a new decoder.
  const h264_decoder_params others[] = {{{1280, 1080, 2, 3, 4}, true}, {{1920, 720, 2, 3, 4}, true},
                                        {{1920, 1080, 9, 3, 4}, true}, {{1920, 1080, 2, 9, 4}, true},
                                        {{1920, 1080, 2, 3, 9}, true}, {{1920, 1080, 2, 3, 4}, false}};
  for (const auto& p : others) {
    const auto before = pool_.total_count();
    auto d = pool_.acquire(p.values[0], p.values[1], p.values[2], p.values[3], p.values[4], p.flag);
    EXPECT_EQ(pool_.total_count(), before + 1);
    EXPECT_EQ(pool_.idle_count(), 2u);
  }

  auto again = pool_.acquire(1920, 1080, 2, 3, 4, true);
  EXPECT_EQ(id_of(again), 1);  // the one that became idle first
  EXPECT_EQ(static_cast<fake_decoder&>(*again).frame_index, -1);  // reset when released
  EXPECT_EQ(pool_.idle_count(), 1u);
}

TEST_F(cuvid_decoder_manager_test, trims_oldest_first_down_to_the_limit_and_keeps_what_fits) {
  set_limit_gb(1.0);
  for (int i = 0; i < 3; ++i) pool_.release(pool_.acquire(i, 0, 0, 0, 0, false));  // 3 x 512 MiB idle
  pool_.trim();
  EXPECT_EQ(pool_.idle_count(), 2u);
  EXPECT_EQ(pool_.idle_size(), 1024 * mib);  // equal to the limit: left alone
  EXPECT_EQ(pool_.total_count(), 2u);
  auto first_left = pool_.acquire(1, 0, 0, 0, 0, false);
  EXPECT_EQ(id_of(first_left), 2);  // decoder 1, the oldest, went
}

// Mend: a decoder that still has work in flight is never destroyed by the
// trimming; a later trim takes it once it is done.
TEST_F(cuvid_decoder_manager_test, trimming_skips_a_decoder_still_in_use) {
  set_limit_gb(0.25);
  auto busy = pool_.acquire(1, 0, 0, 0, 0, false);
  auto* raw = static_cast<fake_decoder*>(busy.get());
  raw->busy = true;
  pool_.release(std::move(busy));
  pool_.release(pool_.acquire(2, 0, 0, 0, 0, false));
  pool_.trim();
  EXPECT_EQ(pool_.idle_count(), 1u);
  EXPECT_EQ(pool_.idle_size(), 512 * mib);
  raw->busy = false;
  pool_.trim();
  EXPECT_EQ(pool_.idle_count(), 0u);
}

// Bad input: a limit of 0 (or below) keeps no idle decoder and says so,
// throttled; acquiring and releasing go on working.
TEST_F(cuvid_decoder_manager_test, a_limit_of_zero_is_reported_and_empties_the_idle_list) {
  for (double limit : {0.0, -3.0}) {
    set_limit_gb(limit);
    pool_.release(pool_.acquire(1, 0, 0, 0, 0, false));
    pool_.release(pool_.acquire(2, 0, 0, 0, 0, false));
    ulra::test::report_capture capture;
    pool_.trim();
    pool_.trim();
    EXPECT_EQ(pool_.idle_count(), 0u);
    EXPECT_LE(capture.count("idle hardware decoders are not kept"), 1);
    auto d = pool_.acquire(3, 0, 0, 0, 0, false);
    EXPECT_NE(d, nullptr);
  }
}

TEST_F(cuvid_decoder_manager_test, after_destroy_all_released_decoders_are_destroyed_and_counted_in_the_line) {
  config_singleton::set_toggle(menu_cs_dev_mode_debug, true);
  ulra::test::report_capture capture;
  auto a = pool_.acquire(1, 0, 0, 0, 0, false);
  pool_.release(pool_.acquire(2, 0, 0, 0, 0, false));
  pool_.acquire(3, 0, 0, 0, 0, false).reset();  // dropped by its user, still counted
  EXPECT_EQ(pool_.statistics_line("x"), "x - Size : 0.5 GB - Count : 1 Total Count : 3");
  EXPECT_FALSE(pool_.destroy_all());
  EXPECT_TRUE(capture.contains("Cuvid Manager - All decoders destroyed - Size : 0 GB - Count : 0 Total Count : 3"));
  pool_.release(std::move(a));
  EXPECT_EQ(pool_.idle_count(), 0u);
  EXPECT_TRUE(capture.contains("Cuvid Manager - Decoder released - Size : 0 GB - Count : 0 Total Count : 3"));
  EXPECT_TRUE(pool_.destroy_all());
  EXPECT_NE(pool_.acquire(1, 0, 0, 0, 0, false), nullptr);  // still constructs

  config_singleton::set_toggle(menu_cs_dev_mode_debug, false);
  capture.clear();
  pool_.release(nullptr);
  EXPECT_EQ(capture.count("Cuvid Manager"), 0);
}

TEST_F(cuvid_decoder_manager_test, without_a_decoder_factory_acquire_is_refused_with_a_report) {
  pool_.set_factory(nullptr);
  ulra::test::report_capture capture;
  EXPECT_EQ(pool_.acquire(1, 0, 0, 0, 0, false), nullptr);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"cuvid_decoder_manager::acquire : no hardware decoder is available"});
  EXPECT_EQ(pool_.total_count(), 0u);
}

TEST_F(cuvid_decoder_manager_test, making_a_decoder_does_not_hold_up_the_trim_of_another_thread) {
  // A slow hardware decoder is made while the frame thread trims the pool:
  // the trim finishes before the making does.
  std::atomic<bool> trimmed{false};
  bool seen_while_making = false;
  std::thread frame;
  pool_.set_factory([&](const h264_decoder_params& p) {
    frame = std::thread([&] {
      pool_.trim();
      trimmed = true;
    });
    seen_while_making = ulra::test::wait_until([&] { return trimmed.load(); }, std::chrono::seconds(5));
    return std::make_unique<fake_decoder>(p, next_bytes_, ++created_);
  });
  auto decoder = pool_.acquire(1920, 1080, 2, 3, 4, true);
  frame.join();
  EXPECT_TRUE(seen_while_making);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(pool_.total_count(), 1u);
}

}  // namespace
}  // namespace ulra::gl::test
