// Every basic control, set up as an operator would leave it, is written,
// read back by a fresh control of its kind and written again, twice: the
// second reading must write what the first wrote, without a report (sizes a
// layout derives may settle on the first reading). The same writings are the seeds
// of the widget state fuzz target: with ULRA_WRITE_WIDGET_SEEDS naming a
// folder, each is stored there behind its kind's selector byte (the target's
// table: 'A' label ... 'L' panel).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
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

namespace ulra::tolvi::test {
namespace {

struct sample {
  char selector;  // the fuzz target's kind byte
  std::string name;
  std::function<std::unique_ptr<item>()> make_empty;
  std::function<std::unique_ptr<item>()> make_set;
};

std::unique_ptr<item> sample_list() {
  auto l = std::make_unique<list>("Cues", 20, true, false, false);
  l->add_row(new list_item("Intro", 1), 1);
  l->add_row(new list_item("Act one", 2), 2);
  l->add_sub_row(1, new list_item("Scene two", 3), 3);
  l->set_selected(1);
  return l;
}

std::unique_ptr<item> sample_combo() {
  auto c = std::make_unique<combo>("Output", 21);
  c->add_entry("Left", 1);
  c->add_entry("Centre", 2);
  c->add_entry("Right", 3);
  c->set_selected_index(1);
  return c;
}

std::unique_ptr<item> sample_message_box() {
  return std::make_unique<message_box>("Stop show", "Stop the running show?", 22, ivec2{40, 30}, true,
                                       message_box_button{"Yes", 1, {}, 'y'}, message_box_button{"No", 0, {}, 'n'});
}

std::unique_ptr<item> sample_panel() {
  auto w = std::make_unique<widget>("Controls", 30, true, true, false);
  auto l = std::make_unique<label>("1+2*3", 31);
  l->set_editable(true);
  w->add_item(l.release());
  w->add_item(new button("Go", 32));
  w->add_item(new check_box("Loop", 33, true));
  w->add_item(new toggle("Mute", 34, true));
  w->add_item(new slider("Level", 35, 0.42, 0.0, 1.0));
  w->add_item(new line(120, 2, 1.5f, false, 36));
  w->add_item(new icon("play", 37));
  w->add_item(sample_list().release());
  w->add_item(sample_combo().release());
  return w;
}

// --- contextual menus ---
std::unique_ptr<item> sample_contextual_menu() {
  auto m = std::make_unique<contextual_menu>("Cue", 40, nullptr);
  m->add_item(new button("Go", 41));
  m->add_separator();
  auto* more = new contextual_menu("Fade", 42, nullptr);
  more->add_item(new button("Fade out", 43));
  m->insert_item(more);
  m->set_caller(9, "cue list");
  return m;
}

std::vector<sample> samples() {
  return {
      {'A', "label", [] { return std::make_unique<label>("", invalid_id); },
       [] {
         auto l = std::make_unique<label>("00:01:02:03", 3);
         l->set_editable(true);
         return l;
       }},
      {'B', "button", [] { return std::make_unique<button>("", invalid_id); },
       [] { return std::make_unique<button>("Go", 4); }},
      {'C', "check_box", [] { return std::make_unique<check_box>("", invalid_id, false); },
       [] { return std::make_unique<check_box>("Loop", 5, true); }},
      {'D', "line", [] { return std::make_unique<line>("", invalid_id); },
       [] { return std::make_unique<line>(200, 2, 1.5f, true, 6); }},
      {'E', "icon", [] { return std::make_unique<icon>("", invalid_id); },
       [] { return std::make_unique<icon>("play", 7); }},
      {'F', "toggle", [] { return std::make_unique<toggle>("", invalid_id, false); },
       [] { return std::make_unique<toggle>("Mute", 8, true); }},
      {'G', "list_item", [] { return std::make_unique<list_item>("", 0); },
       [] { return std::make_unique<list_item>("Act one", 9); }},
      {'H', "slider", [] { return std::make_unique<slider>("", invalid_id, 0.0, 0.0, 1.0); },
       [] { return std::make_unique<slider>("Level", 10, 0.1, -1.0, 1.0); }},
      {'I', "list", [] { return std::make_unique<list>("", invalid_id, true, false, false); }, sample_list},
      {'J', "combo", [] { return std::make_unique<combo>("", invalid_id); }, sample_combo},
      {'K', "message_box",
       [] {
         return std::make_unique<message_box>("", "", invalid_id, ivec2{}, false, message_box_button{"Ok", 0, {}, -1});
       },
       sample_message_box},
      {'L', "panel", [] { return std::make_unique<widget>("", invalid_id, true, false, false); }, sample_panel},
      // --- menu bar, menu button and menu toggles ---
      {'N', "menu_button", [] { return std::make_unique<menu_button>("", invalid_id); },
       [] { return std::make_unique<menu_button>("Save show", 11); }},
      {'O', "menu_toggle", [] { return std::make_unique<menu_toggle>("", invalid_id, false); },
       [] { return std::make_unique<menu_toggle>("Snap to grid", 12, true); }},
      {'P', "menu", [] { return std::make_unique<menu>("", invalid_id); },
       [] { return std::make_unique<menu>("Kaveli", 13); }},
      // --- two-dimensional and timecode sliders ---
      {'U', "slider_2d", [] { return std::make_unique<slider_2d>("", invalid_id, point_2d{}, point_2d{}, point_2d{1, 1}); },
       [] { return std::make_unique<slider_2d>("Beam", 11, point_2d{0.25, -0.5}, point_2d{-1, -1}, point_2d{1, 1}); }},
      {'V', "slider_ltc", [] { return std::make_unique<slider_ltc>("", invalid_id, 0.0, 0.0, 0.0); },
       [] { return std::make_unique<slider_ltc>("Cue", 12, 1234.0, 100.0, 90000.0); }},
      // --- pan-zoom slider ---
      {'Q', "pan_zoom_slider", [] { return std::make_unique<pan_zoom_slider>(invalid_id, 0.0, 1.0, 0.0, 1.0); },
       [] {
         auto p = std::make_unique<pan_zoom_slider>(11, 0.1, 1.0 / 3.0, -0.5, 120.25);
         p->set_knob_size(8);
         return p;
        }},
      // --- tab widgets ---
      {'R', "tab_widget", [] { return std::make_unique<tab_widget>("", invalid_id, true, false, false); },
       [] {
         auto t = std::make_unique<tab_widget>("Setup", 30, true, false, false);
         t->new_page("Inputs")->add_item(new label("Gain", 31));
         t->new_page("Outputs");
         t->select_page(1);
         return std::unique_ptr<item>(std::move(t));
       }},
      // --- contextual menus ---
      {'W', "contextual_menu", [] { return std::make_unique<contextual_menu>("", invalid_id, nullptr); },
       sample_contextual_menu},
      // --- document widget ---
      {'X', "document_widget", [] { return std::make_unique<document_widget>("", invalid_id, true, false, true); },
       [] {
         auto d = std::make_unique<document_widget>("Help", 40, true, false, true);
         d->set_size(600, 300);
         d->load_markdown_text("# Show\n\n## Outputs\n\ntext\n", "docs");
         d->select_topic_by_name("Outputs");
         d->get_toc_panel()->set_visible(false);
         return d;
       }},
      // --- custom item ---
      {'Y', "custom_item", [] { return std::make_unique<custom_item>("", invalid_id); },
       [] {
         auto c = std::make_unique<custom_item>("Scope", 14);
         c->set_size(160, 90);
         c->set_tooltip("Waveform");
         return c;
       }},
      // --- status and time bars ---
      {'S', "status_bar", [] { return std::make_unique<status_bar>("", invalid_id); },
       [] {
         auto bar = std::make_unique<status_bar>("Status", 14);
         bar->resize({300, 16});
         bar->set_centre_text("Cue 4 running");
         return bar;
       }},
      {'T', "time_bar_widget", [] { return std::make_unique<time_bar_widget>(invalid_id); },
       [] {
         auto bar = std::make_unique<time_bar_widget>(11);
         bar->set_max_time_frame(timing::time(600'000'000.0));
         bar->set_current_time(timing::time(1.5));
         bar->set_reference_time(timing::time(90'000'000.0 / 7.0));
         bar->set_show_reference_time(true);
         bar->advance_reference_fade();
         return bar;
       }},
  };
}

std::string written(const item& it) {
  std::ostringstream out;
  it.write_xml(out);
  return out.str();
}

class widget_state_seeds : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    // The application's loader makes the kinds the container reader does
    // not build itself.
    root()->create_loaded_item = [](const std::string& tag) -> item* {
      for (const sample& s : samples())
        if (tag == "<" + s.name + ">") return s.make_empty().release();
      return nullptr;
    };
  }
};

TEST_F(widget_state_seeds, every_control_round_trips_and_seeds_the_fuzz_target) {
  const char* seed_folder = std::getenv("ULRA_WRITE_WIDGET_SEEDS");
  for (const sample& s : samples()) {
    SCOPED_TRACE(s.name);
    int n = 0;
    for (const auto& make : {s.make_empty, s.make_set}) {
      const std::unique_ptr<item> original = make();
      const std::string first = written(*original);
      // What was read, written and read again must write the same text.
      std::string texts[3] = {first};
      for (int round = 1; round < 3; ++round) {
        ulra::test::report_capture reports;
        const std::unique_ptr<item> copy = s.make_empty();
        std::istringstream in(texts[round - 1]);
        copy->read_xml(in);
        EXPECT_TRUE(reports.asserts().empty())
            << (reports.asserts().empty() ? "" : reports.asserts()[0].summary()) << "\n" << texts[round - 1];
        for (const auto& r : reports.records())
          EXPECT_TRUE(r.level != log_level_warning && r.level != log_level_error) << r.text;
        texts[round] = written(*copy);
      }
      EXPECT_EQ(texts[2], texts[1]);
      if (seed_folder) {
        std::ofstream out(std::string(seed_folder) + "/" + s.selector + "_" + s.name + "_" + std::to_string(n) +
                          ".txt");
        out << s.selector << first;
      }
      ++n;
    }
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
