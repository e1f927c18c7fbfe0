#pragma once
// A fresh toolkit root per test, measuring text in a synthetic font (every
// character 5 pixels wide, lines 12 pixels high) so sizes are exact, with
// modifier keys the test sets and the process clock under the test's hand.

#include <gtest/gtest.h>

#include <string>

#include "support/report_capture.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi::test {

inline const font_descriptor test_font{"tolvi test font", 10, 1.0f, false};

// A plain item of a fixed type (a button's by default).
class test_item : public item {
 public:
  explicit test_item(const std::string& label, std::int32_t id, std::int32_t type = 2)
      : item(label, id), type_(type) {}
  std::int32_t get_type() const override { return type_; }

 private:
  std::int32_t type_;
};

// A concrete container (a widget's type by default) counting its layouts.
class test_container : public container {
 public:
  test_container(const std::string& label, std::int32_t id, std::int32_t type = 9)
      : container(label, id, true, false, false), type_(type) {}
  std::int32_t get_type() const override { return type_; }
  void update_layout() override {
    ++layouts;
    container::update_layout();
  }
  void close_menu() override {
    ++menu_closes;
    container::close_menu();
  }
  int layouts = 0;
  int menu_closes = 0;

 private:
  std::int32_t type_;
};

class tolvi_test : public ::testing::Test {
 protected:
  void SetUp() override {
    font_metrics m;
    m.advances.fill(5.0f);
    m.line_height = 12;
    font_manager::instance()->add_font(test_font, m);
    previous_font_ = font_manager::instance()->default_font();
    font_manager::instance()->set_default_font(test_font);
    tolvi_interface::destroy();
    root()->modifier_keys = [this] { return modifiers; };
  }
  void TearDown() override {
    tolvi_interface::destroy();
    font_manager::instance()->set_default_font(previous_font_);
  }

  static tolvi_interface* root() { return tolvi_interface::instance(); }

  key_modifiers_state modifiers;
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};

 private:
  font_descriptor previous_font_;
};

}  // namespace ulra::tolvi::test
