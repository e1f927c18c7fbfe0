// The container state reader on arbitrary text: settings, the item part,
// texts on lines of their own, font names, children of every kind (widgets,
// plain items through the loader, unknown elements skipped whole) nested
// inside each other. None may crash, hang, nest without bound or overflow,
// and the index of what was read finds every item by its id. (Writing and
// reading back is not checked for equality: a text read from such input may
// hold a line equal to its own closing tag, which the format cannot carry.)

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "fuzz_tolvi_support.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace {

// A plain item, the kind the loader makes for "<item>".
class plain_item : public ulra::tolvi::item {
 public:
  plain_item() : item("", ulra::tolvi::invalid_id) {}
  std::int32_t get_type() const override { return 2; }
};

void set_up() {
  ulra::fuzz::use_synthetic_default_font();
  ulra::tolvi::tolvi_interface::instance()->create_loaded_item =
      [](const std::string& tag) -> ulra::tolvi::item* { return tag == "<item>" ? new plain_item() : nullptr; };
}

std::string read_and_write(const std::string& text) {
  ulra::tolvi::widget panel("", ulra::tolvi::invalid_id, true, false, false);
  std::istringstream in(text);
  panel.read_xml(in);
  for (ulra::tolvi::item* it : panel.collect_items()) {
    if (it == &panel || it->get_id() == ulra::tolvi::invalid_id) continue;
    if (!panel.find_item(it->get_id(), it->get_str_id())) __builtin_trap();
  }
  std::ostringstream out;
  panel.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_and_write(read_and_write(text));
  // Tab pages saved floating come back as the root's windows, which outlive
  // the element that read them: they go with each input.
  ulra::tolvi::tolvi_interface* root = ulra::tolvi::tolvi_interface::instance();
  while (!root->get_top_containers().empty()) root->remove_container(root->get_top_containers().back(), true);
  return 0;
}
