// The menu bar, its headers and the menu entries without a display: entry
// sizing and shortcut texts, the events, the bar's drop menus driven through
// the root's pointer entries as the window would, look-ups, and the entries'
// state elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/menu_bar.h"

namespace ulra::tolvi::test {
namespace {

constexpr std::int32_t save_command = 501;

key_shortcut shortcut(std::int32_t key, bool ctrl, bool alt, bool shift, std::int32_t command) {
  key_shortcut s;
  s.key = key;
  s.ctrl = ctrl;
  s.alt = alt;
  s.shift = shift;
  s.command_id = command;
  return s;
}

class menu_entry_test : public tolvi_test {};

// The test font is 5 pixels per character: "abcdef" is 30 wide, "..." 15.
TEST_F(menu_entry_test, AutoSizeMakesRoomForTheShortcutAndOnlyTheButtonHasAMinimum) {
  struct size_case {
    const char* name;
    bool with_shortcut;
    std::int32_t button_width;
    std::int32_t toggle_width;
  } cases[] = {
      {"no shortcut", false, 120, 38},
      // "Ctrl+S" is 30 wide: 30 + 30 + 40.
      {"with shortcut", true, 120, 100},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    tolvi_interface::destroy();
    root()->modifier_keys = [this] { return modifiers; };
    if (c.with_shortcut) root()->add_shortcut(shortcut('S', true, false, false, save_command));
    menu_button b("abcdef", save_command);
    menu_toggle t("abcdef", save_command, false);
    EXPECT_EQ(b.get_width(), c.button_width);
    EXPECT_EQ(t.get_width(), c.toggle_width);
    EXPECT_EQ(b.get_shortcut_text(), c.with_shortcut ? "Ctrl+S" : "");
    EXPECT_EQ(t.get_shortcut_size(), (ivec2{c.with_shortcut ? 30 : 0, c.with_shortcut ? 12 : 0}));
    EXPECT_FALSE(b.accepts_focus());
    EXPECT_FALSE(t.accepts_focus());
  }
  // A longer shortcut widens both past the minimum.
  root()->add_shortcut(shortcut(0x70, true, true, true, 77));
  menu_button wide("abcdef", 77);
  EXPECT_EQ(wide.get_shortcut_text(), "Ctrl+Shift+Alt+F1 ");
  EXPECT_EQ(wide.get_width(), 30 + 18 * 5 + 40);
}

TEST_F(menu_entry_test, AToggleWithTheInvalidIdShowsNoShortcut) {
  root()->add_shortcut(shortcut('S', true, false, false, invalid_id));
  menu_toggle t("abc", invalid_id, true);
  EXPECT_EQ(t.get_shortcut_text(), "");
  EXPECT_TRUE(t.is_checked());
  // A shortcut registered after construction is not shown.
  root()->add_shortcut(shortcut('O', true, false, false, 9));
  menu_button b("abc", 9);
  root()->add_shortcut(shortcut('P', true, false, false, 9));
  EXPECT_EQ(b.get_shortcut_text(), "Ctrl+O");
}

TEST_F(menu_entry_test, NarrowEntriesCutTheirLabel) {
  struct cut_case {
    std::int32_t width;
    const char* label;
    const char* shown;
    std::int32_t label_width;
  } cases[] = {
      {100, "abcdef", "abcdef", 30},
      // 30 - 4 = 26 > 15: cut until the text + "..." is narrower than 26.
      {30, "abcdef", "ab...", 25},
      // 20 - 4 = 16 > 15: cut until narrower than 1 pixel.
      {20, "abcd", "...", 15},
      // 19 - 4 = 15 is not more than "...": no text at all.
      {19, "abcdef", "", 0},
      {16, "a", "", 0},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.width);
    menu_toggle t(c.label, 1, false);
    t.set_size(c.width, 16);
    EXPECT_EQ(t.get_displayed_label(), c.shown);
    EXPECT_EQ(t.get_label_size().x, c.label_width);
    EXPECT_EQ(t.get_label(), c.label);
  }
}

TEST_F(menu_entry_test, EntryColoursAlternateOverVisibleEntriesSkippingLines) {
  test_container menu_panel("m", 1, 26);
  auto* a = new menu_button("A", 2);
  auto* l = new line("", 3);
  auto* b = new menu_button("B", 4);
  auto* hidden = new menu_button("H", 5);
  auto* c = new menu_toggle("C", 6, false);
  hidden->set_visible(false);
  for (item* it : std::vector<item*>{a, l, b, hidden, c}) menu_panel.add_item(it);
  const rgba dark{0.1176, 0.1176, 0.1176, 1.0}, light{0.1764, 0.1764, 0.1764, 1.0};
  EXPECT_EQ(get_menu_entry_colour(a), dark);
  EXPECT_EQ(get_menu_entry_colour(b), light);
  EXPECT_EQ(get_menu_entry_colour(c), dark);
  EXPECT_EQ(get_menu_entry_colour(hidden), dark);
  menu_button alone("x", 7);
  EXPECT_EQ(get_menu_entry_colour(&alone), dark);
  EXPECT_EQ(get_menu_entry_colour(nullptr), dark);
}

TEST_F(menu_entry_test, EventsCarryTheCallerOfTheMenu) {
  menu_button b("Save", save_command);
  b.set_item_str_id("file");
  menu_toggle t("Grid", 8, true);
  b.send_command(42, "viewer");
  t.send_state(43, "panel");
  const std::vector<event>& q = root()->queued_events();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].type, 28);
  EXPECT_EQ(q[0].event_type, 0);
  EXPECT_EQ(q[0].id, save_command);
  EXPECT_EQ(q[0].string_id, "file");
  EXPECT_EQ(q[0].caller_id, 42);
  EXPECT_EQ(q[0].i_value, 42);
  EXPECT_EQ(q[0].caller_string_id, "viewer");
  EXPECT_EQ(q[0].s_value, "viewer");
  EXPECT_EQ(q[1].type, 30);
  EXPECT_EQ(q[1].event_type, 12);
  EXPECT_EQ(q[1].id, 8);
  EXPECT_TRUE(q[1].b_value);
  EXPECT_EQ(q[1].caller_id, 43);
  EXPECT_EQ(q[1].s_value, "panel");
}

TEST_F(menu_entry_test, CopiesKeepTheShortcutAndState) {
  root()->add_shortcut(shortcut('S', true, false, false, save_command));
  menu_toggle t("Save", save_command, true);
  t.set_hovered(true);
  menu_toggle copy(t);
  EXPECT_EQ(copy.get_shortcut_text(), "Ctrl+S");
  EXPECT_EQ(copy.get_shortcut_size(), t.get_shortcut_size());
  EXPECT_TRUE(copy.is_checked());
  EXPECT_EQ(copy.get_width(), t.get_width());
}

// --- the bar -------------------------------------------------------------------

// A drop menu as the bar holds it (a contextual menu's type).
class drop_menu : public test_container {
 public:
  drop_menu(const std::string& label, std::int32_t id) : test_container(label, id, 26) {
    set_auto_size(false);
    set_size(120, 60);
  }
};

class menu_bar_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
    bar = new menu("Kaveli", 10);
    file = new drop_menu("File", 11);
    file->add_item(new menu_button("Save", save_command));
    edit = new drop_menu("Edit", 12);
    edit->add_item(new menu_toggle("Snap", 601, false));
    bar->add_menu(file);
    bar->add_menu(edit);
    bar->add_menu(nullptr);
    root()->set_menu(bar);
  }

  // The centre of header i in window pixels.
  ivec2 header_centre(std::size_t i) const {
    const item* h = bar->get_headers()[i];
    return {h->get_position().x + h->get_width() / 2, h->get_position().y + 5};
  }
  void press(ivec2 p) {
    root()->on_mouse(p.x, p.y, 0, 0);
    root()->on_mouse(p.x, p.y, 0, 1);
  }
  void move(ivec2 p) { root()->on_mouse_move(p.x, p.y); }

  menu* bar = nullptr;
  drop_menu* file = nullptr;
  drop_menu* edit = nullptr;
  std::vector<event> events;
};

TEST_F(menu_bar_test, HeadersFollowTheDropMenusInARow) {
  const auto& headers = bar->get_headers();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(bar->get_drop_menus().size(), 2u);
  EXPECT_EQ(bar->get_item_count(), 2);
  EXPECT_EQ(headers[0]->get_label(), "File");
  EXPECT_EQ(headers[0]->get_type(), 25);
  EXPECT_EQ(headers[0]->get_id(), invalid_id);
  EXPECT_EQ(headers[1]->get_sub_menu_index(), 1);
  EXPECT_EQ(headers[0]->get_position().x, 1);
  EXPECT_EQ(headers[1]->get_position().x, 1 + headers[0]->get_width() + 1);
  EXPECT_FALSE(file->is_visible());
  EXPECT_EQ(file->get_parent(), nullptr);
  EXPECT_EQ(bar->get_height(), 14);
  EXPECT_EQ(bar->get_width(), 800);
  EXPECT_EQ(bar->children().size(), 4u);
}

TEST_F(menu_bar_test, APressOpensTheDropMenuBelowItsHeaderAndMovesSwitchMenus) {
  // Without an open menu, moving over headers only highlights them.
  move(header_centre(1));
  EXPECT_TRUE(bar->get_headers()[1]->is_hovered());
  EXPECT_FALSE(edit->is_visible());
  move(header_centre(0));
  EXPECT_TRUE(bar->get_headers()[0]->is_hovered());
  EXPECT_FALSE(bar->get_headers()[1]->is_hovered());

  press(header_centre(0));
  EXPECT_TRUE(file->is_visible());
  EXPECT_TRUE(bar->get_headers()[0]->is_checked());
  EXPECT_EQ(root()->get_pop_up(), file);
  EXPECT_TRUE(bar->is_active());
  const item* h0 = bar->get_headers()[0];
  EXPECT_EQ(file->get_position(), (ivec2{h0->get_position().x - 1, h0->get_position().y + 1 + h0->get_height()}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, 26);
  EXPECT_EQ(events.back().event_type, 24);
  EXPECT_EQ(events.back().id, 11);

  // With the menu open, moving to the next header switches without a click.
  events.clear();
  move(header_centre(1));
  EXPECT_FALSE(file->is_visible());
  EXPECT_FALSE(bar->get_headers()[0]->is_checked());
  EXPECT_TRUE(edit->is_visible());
  EXPECT_TRUE(bar->get_headers()[1]->is_checked());
  EXPECT_EQ(root()->get_pop_up(), edit);
  EXPECT_TRUE(bar->is_active());
  // The second menu's opened event; the first raised its dismissal (23).
  const auto opened = std::find_if(events.begin(), events.end(), [](const event& e) { return e.event_type == 24; });
  ASSERT_NE(opened, events.end());
  EXPECT_EQ(opened->id, 12);

  // A press on the active bar closes the menu and ends the menu mode.
  press(header_centre(1));
  EXPECT_FALSE(edit->is_visible());
  EXPECT_FALSE(bar->get_headers()[1]->is_checked());
  EXPECT_FALSE(root()->is_menu_open());
  EXPECT_TRUE(bar->is_visible());
  // Moving over headers afterwards opens nothing.
  move(header_centre(0));
  EXPECT_FALSE(file->is_visible());
}

TEST_F(menu_bar_test, APressElsewhereClosesTheMenuButKeepsTheBar) {
  press(header_centre(0));
  ASSERT_TRUE(file->is_visible());
  press({400, 400});
  EXPECT_FALSE(file->is_visible());
  EXPECT_FALSE(bar->get_headers()[0]->is_checked());
  EXPECT_FALSE(root()->is_menu_open());
  EXPECT_TRUE(bar->is_visible());
}

TEST_F(menu_bar_test, HidingTheBarClosesItsMenu) {
  press(header_centre(0));
  bar->set_visible(false);
  EXPECT_FALSE(file->is_visible());
  EXPECT_FALSE(bar->get_headers()[0]->is_checked());
  EXPECT_FALSE(root()->is_menu_open());
}

TEST_F(menu_bar_test, DeletingOrClearingTheBarWithAnOpenMenuLeavesNothingBehind) {
  press(header_centre(0));
  ASSERT_EQ(root()->get_open_menu_entry(), bar);
  bar->clear_menus();
  EXPECT_TRUE(bar->get_headers().empty());
  EXPECT_EQ(bar->get_item_count(), 0);
  EXPECT_FALSE(root()->is_menu_open());
  EXPECT_EQ(root()->get_pop_up(), nullptr);

  auto* other = new drop_menu("View", 13);
  bar->add_menu(other);
  press(header_centre(0));
  ASSERT_EQ(root()->get_pop_up(), other);
  root()->set_menu(nullptr);
  EXPECT_EQ(root()->get_open_menu_entry(), nullptr);
  EXPECT_FALSE(root()->is_menu_open());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  // The pointer over where the menu was reaches nothing stale.
  move({20, 30});
  press({20, 30});
}

TEST_F(menu_bar_test, LookUpsReachTheEntriesOfClosedDropMenus) {
  const item* save = bar->find_item_by_id(save_command, 0);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->get_label(), "Save");
  EXPECT_EQ(bar->find_item_by_id(save_command, 28), save);
  EXPECT_EQ(bar->find_item_by_id(save_command, 30), nullptr);
  EXPECT_EQ(bar->find_item_by_id(10, 0), bar);
  EXPECT_EQ(bar->find_items_by_id(601, 0).size(), 1u);
  EXPECT_TRUE(bar->find_items_by_id(invalid_id, 0).empty());
  EXPECT_EQ(bar->find_item_by_id(invalid_id, 0), nullptr);
  EXPECT_EQ(root()->get_item(601), edit->get_item(0));
  EXPECT_TRUE(bar->contains_item_or_drop_menu(edit->get_item(0)));
  EXPECT_FALSE(bar->contains_item(edit->get_item(0)));

  bar->set_string_id_recursive("main", true);
  EXPECT_EQ(bar->get_str_id(), "main");
  EXPECT_EQ(bar->get_headers()[1]->get_str_id(), "main");
  EXPECT_EQ(bar->find_item_by_id_and_name(601, "main", 30), edit->get_item(0));
  EXPECT_EQ(root()->get_item_by_name(save_command, "main"), file->get_item(0));
}

TEST_F(menu_bar_test, ADropMenuClosedByItsOwnRulesUnchecksItsHeaderAtTheNextDraw) {
  press(header_centre(0));
  file->hide();
  // No GL here: the check runs at the start of the bar's drawing, before any
  // GL call, only when the bar has a size; a collapsed bar draws nothing.
  bar->collapse();
  bar->container_draw({0, 0}, 1.0f);
  EXPECT_TRUE(bar->get_headers()[0]->is_checked());
}

// --- state elements ------------------------------------------------------------

TEST_F(menu_entry_test, StateElementsRoundTrip) {
  menu_button b("Save as", 31);
  menu_toggle t("Grid", 32, true);
  menu bar_state("Kaveli 1.0", 33);
  std::ostringstream out;
  b.write_xml(out);
  t.write_xml(out);
  bar_state.write_xml(out);
  std::istringstream in(out.str());
  menu_button b2("", invalid_id);
  menu_toggle t2("", invalid_id, false);
  menu bar2("", invalid_id);
  b2.read_xml(in);
  t2.read_xml(in);
  bar2.read_xml(in);
  EXPECT_EQ(b2.get_label(), "Save as");
  EXPECT_EQ(b2.get_id(), 31);
  EXPECT_EQ(b2.get_width(), b.get_width());
  EXPECT_EQ(t2.get_label(), "Grid");
  EXPECT_TRUE(t2.is_checked());
  EXPECT_EQ(bar2.get_label(), "Kaveli 1.0");
  EXPECT_EQ(bar2.get_id(), 33);
  std::ostringstream again;
  b2.write_xml(again);
  t2.write_xml(again);
  bar2.write_xml(again);
  EXPECT_EQ(again.str(), out.str());

  // Saved inside a panel, entries come back as entries.
  test_container panel("p", 40);
  panel.add_item(new menu_button("Open", 41));
  panel.add_item(new menu_toggle("Wrap", 42, true));
  std::ostringstream saved;
  panel.write_xml(saved);
  test_container panel2("", invalid_id);
  std::istringstream read_back(saved.str());
  panel2.read_xml(read_back);
  ASSERT_EQ(panel2.get_item_count(), 2);
  EXPECT_EQ(panel2.get_item(0)->get_type(), 28);
  EXPECT_EQ(panel2.get_item(1)->get_type(), 30);
  EXPECT_TRUE(static_cast<menu_toggle*>(panel2.get_item(1))->is_checked());
}

TEST_F(menu_entry_test, HostileStateElementsAreReportedAndReadOn) {
  struct bad_case {
    const char* name;
    const char* text;
    bool reported;
  } cases[] = {
      {"truncated", "<menu_toggle>\n<menu_toggle_item> <item> <la>\nGrid", true},
      {"bad flag", "<menu_toggle> <checked> yes </checked> </menu_toggle>", true},
      {"wrong close", "<menu_toggle> <checked> 1 </check> </menu_toggle>", true},
      {"unknown tags", "<menu_toggle> <zz> 5 </zz> <checked> 1 </checked> </menu_toggle>", false},
      {"other element", "<slider> 1 </slider>", false},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    ::ulra::test::report_capture reports;
    menu_toggle t("keep", 5, false);
    std::istringstream in(c.text);
    t.read_xml(in);
    EXPECT_EQ(!reports.asserts().empty(), c.reported);
    std::ostringstream out;
    t.write_xml(out);
    menu_toggle back("", invalid_id, false);
    std::istringstream again(out.str());
    back.read_xml(again);
    EXPECT_EQ(back.is_checked(), t.is_checked());
  }
  // The other element is left for the next reader.
  menu_button b("keep", 5);
  std::istringstream other("<menu_toggle> </menu_toggle>");
  b.read_xml(other);
  std::string next;
  other >> next;
  EXPECT_EQ(next, "<menu_toggle>");
  EXPECT_EQ(b.get_label(), "keep");
}

}  // namespace
}  // namespace ulra::tolvi::test
