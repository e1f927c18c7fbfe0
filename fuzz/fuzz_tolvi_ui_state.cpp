// The UI state readers on arbitrary text: the `<tolvi_save_v2>` and older
// `<tolvi>` elements and a workspace text applied to a few windows. None may
// crash or hang however malformed or cut the text is; a state read back is
// written and read again to the same text.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/ui_state_file.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace {

ulra::tolvi::tolvi_interface* root_with_windows() {
  static ulra::tolvi::tolvi_interface* root = [] {
    auto* r = ulra::tolvi::tolvi_interface::instance();
    for (std::int32_t id : {1, 2, 10100221}) {
      auto* w = new ulra::tolvi::widget("window", id, true, true, false);
      w->add_item(new ulra::tolvi::widget("inner", id + 100, true, false, false));
      r->add_container(w);
    }
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ulra::tolvi::tolvi_interface* root = root_with_windows();

  std::istringstream in(text);
  ulra::tolvi::ui_state state;
  if (ulra::tolvi::read_ui_state(in, state, *root) != ulra::tolvi::ui_state_read::absent) {
    std::ostringstream once;
    ulra::tolvi::write_ui_state(once, state);
    std::istringstream again_in(once.str());
    ulra::tolvi::ui_state again;
    ulra::tolvi::read_ui_state(again_in, again, *root);
    std::ostringstream twice;
    ulra::tolvi::write_ui_state(twice, again);
    if (once.str() != twice.str()) __builtin_trap();
  }

  root->set_workspace(1, text);
  root->load_workspace(1);
  // Tab pages saved floating come back as windows of their own: only the
  // fixed windows stay from one input to the next.
  for (bool removed = true; removed;) {
    removed = false;
    for (ulra::tolvi::container* c : root->get_top_containers()) {
      const std::int32_t id = c->get_id();
      if (id == 1 || id == 2 || id == 10100221) continue;
      root->remove_container(c, true);
      removed = true;
      break;
    }
  }
  return 0;
}
