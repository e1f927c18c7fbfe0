// The state readers of the basic controls on arbitrary text. The first byte
// picks the kind, counted from 'A' (and wrapping, so every byte picks one):
//
//   A label, B button, C check box, D line, E icon, F toggle, G list item,
//   H slider, I list, J combo box, K message box, L a panel of any of them
//   through the container reader, M colour picker, N menu button, O menu
//   toggle, P menu bar, Q pan-zoom slider, R tab widget, S status bar,
//   T time bar, U two-dimensional slider, V timecode slider, W contextual
//   menu, X document widget, Y custom item (a kind not built yet reads a
//   plain widget).
//
// The rest is read by a fresh control of that kind, written, and the writing
// read back by another fresh one. Truncated, hostile or foreign elements may
// be reported but never crash, hang or grow without bound. The seeds in
// fuzz/corpus/tolvi_widget_state/ are written by the controls' own writers
// (tests/ulra/gl/ui/tolvi/widget_state_seeds_test.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "fuzz_tolvi_support.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
// --- menu bar, menu button and menu toggles ---
#include "ulra/gl/ui/tolvi/menu_bar.h"
// --- two-dimensional and timecode sliders ---
#include "ulra/gl/ui/tolvi/slider_2d.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
// --- pan-zoom slider ---
#include "ulra/gl/ui/tolvi/pan_zoom_slider.h"
// --- contextual menus ---
#include "ulra/gl/ui/tolvi/contextual_menu.h"
// --- custom item ---
#include "ulra/gl/ui/tolvi/custom_item.h"
// --- status and time bars ---
#include "ulra/gl/ui/tolvi/status_bar.h"
#include "ulra/gl/ui/tolvi/time_bar_widget.h"
// --- tab widgets ---
#include "ulra/gl/ui/tolvi/tab_widget.h"

namespace {

using namespace ulra::tolvi;

constexpr int kinds = 25;
constexpr int panel_kind = 11;

std::unique_ptr<item> make(int kind) {
  switch (kind) {
    case 0: return std::make_unique<label>("", invalid_id);
    case 1: return std::make_unique<button>("", invalid_id);
    case 2: return std::make_unique<check_box>("", invalid_id, false);
    case 3: return std::make_unique<line>("", invalid_id);
    case 4: return std::make_unique<icon>("", invalid_id);
    case 5: return std::make_unique<toggle>("", invalid_id, false);
    case 6: return std::make_unique<list_item>("", 0);
    case 7: return std::make_unique<slider>("", invalid_id, 0.0, 0.0, 1.0);
    case 8: return std::make_unique<list>("", invalid_id, true, false, false);
    case 9: return std::make_unique<combo>("", invalid_id);
    case 10: return std::make_unique<message_box>("", "", invalid_id, ivec2{}, false, message_box_button{"Ok", 0, {}, -1});
    case 12: return std::make_unique<color_picker>("", invalid_id);
    // --- menu bar, menu button and menu toggles ---
    case 13: return std::make_unique<menu_button>("", invalid_id);
    case 14: return std::make_unique<menu_toggle>("", invalid_id, false);
    case 15: return std::make_unique<menu>("", invalid_id);
    // --- two-dimensional and timecode sliders ---
    case 20: return std::make_unique<slider_2d>("", invalid_id, point_2d{}, point_2d{}, point_2d{1, 1});
    case 21: return std::make_unique<slider_ltc>("", invalid_id, 0.0, 0.0, 0.0);
    // --- pan-zoom slider ---
    case 16: return std::make_unique<pan_zoom_slider>(invalid_id, 0.0, 1.0, 0.0, 1.0);
    // --- contextual menus ---
    case 22: return std::make_unique<contextual_menu>("", invalid_id, nullptr);
    // --- document widget ---
    case 23: return std::make_unique<document_widget>("", invalid_id, true, false, true);
    // --- custom item ---
    case 24: return std::make_unique<custom_item>("", invalid_id);
    // --- status and time bars ---
    case 18: return std::make_unique<status_bar>("", invalid_id);
    case 19: return std::make_unique<time_bar_widget>(invalid_id);
    // --- tab widgets ---
    case 17: return std::make_unique<tab_widget>("", invalid_id, true, false, false);
    default: return std::make_unique<widget>("", invalid_id, true, false, false);
  }
}

// Kinds the container reader does not build itself are made by the root's
// loader, as the application's loader would.
item* load(const std::string& tag) {
  static const char* const tags[] = {"<label>", "<button>", "<check_box>", "<line>", "<icon>", "<toggle>",
                                     "<list_item>", "<slider>", "<list>", "<combo>", "<message_box>"};
  for (int k = 0; k < panel_kind; ++k)
    if (tag == tags[k]) return make(k).release();
  if (tag == "<color_picker>") return make(12).release();
  // --- two-dimensional and timecode sliders ---
  if (tag == "<slider_2d>") return make(20).release();
  if (tag == "<slider_ltc>") return make(21).release();
  return nullptr;
}

void set_up() {
  ulra::fuzz::use_synthetic_default_font();
  tolvi_interface::instance()->create_loaded_item = load;
}

std::string read_and_write(int kind, const std::string& text) {
  std::unique_ptr<item> it = make(kind);
  std::istringstream in(text);
  it->read_xml(in);
  std::ostringstream out;
  it->write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  if (size == 0) return 0;
  const int kind = static_cast<std::uint8_t>(data[0] - 'A') % kinds;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  read_and_write(kind, read_and_write(kind, text));
  // --- tab widgets ---
  // Pages saved floating come back as the root's windows, which outlive the
  // tab widget that read them: they go with each input.
  tolvi_interface* root = tolvi_interface::instance();
  while (!root->get_top_containers().empty()) root->remove_container(root->get_top_containers().back(), true);
  return 0;
}
