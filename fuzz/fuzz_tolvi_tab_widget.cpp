// The tab widget's state reader on arbitrary text: the text is read by a
// fresh tab widget held by a panel of the root, written, and the writing
// read back by another. Pages saved floating become top-level containers of
// the root; clearing the tab widget releases them, so nothing piles up from
// one input to the next. Truncated, hostile or foreign elements may be
// reported but never crash, hang or grow without bound. The seeds in
// fuzz/corpus/tolvi_tab_widget/ are written by the tab widget's own writer
// (tests/ulra/gl/ui/tolvi/tab_widget_test.cpp).

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "fuzz_tolvi_support.h"
#include "ulra/gl/ui/tolvi/tab_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace {

using namespace ulra::tolvi;

void set_up() {
  ulra::fuzz::use_synthetic_default_font();
}

std::string read_and_write(const std::string& text) {
  tolvi_interface* root = tolvi_interface::instance();
  auto* panel = new widget("", invalid_id, true, false, false);
  root->add_container(panel);
  auto* tabs = new tab_widget("", invalid_id, true, false, false);
  panel->add_item(tabs);
  std::istringstream in(text);
  tabs->read_xml(in);
  std::ostringstream out;
  tabs->write_xml(out);
  tabs->clear();
  root->remove_container(panel, true);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_and_write(read_and_write(text));
  return 0;
}
