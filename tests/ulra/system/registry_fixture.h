#pragma once
// Shared fixture of the registry tests: the user and system stores live in a
// private temporary folder for the length of one test.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"
#include "ulra/system/registry.h"

namespace ulra::system::test {

class registry_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    set_registry_folder(hkcu, (base_ / "user").string());
    set_registry_folder(hklm, (base_ / "system").string());
  }
  void TearDown() override {
    set_registry_folder(hkcu, "");
    set_registry_folder(hklm, "");
  }

  ulra::test::temp_folder temp_{"ulra_registry_"};
  // Made by the registry on its first write, not before.
  const std::filesystem::path base_ = temp_ / "stores";
};

}  // namespace ulra::system::test
