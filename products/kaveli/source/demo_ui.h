#pragma once
// The toolkit panel the output window shows: a widget with a title bar (it
// folds into it but has no close button), two lines of status and a button
// that opens and closes a pop-up. The pop-up holds two buttons of its own
// ("Blackout" toggles its label, "Close" closes it) and closes when the
// focus leaves it (a click anywhere else). Every time the pop-up opens or
// closes, "pop-up opened" or "pop-up closed" is logged once.
//
// Beside it, a second panel holds one of each basic control the operator
// can use: an editable label that evaluates typed arithmetic, a button that
// asks a question in a message box (answered by a click or its key), a
// check box, a toggle, a slider, a list of a few rows, a combo box, a line
// and an icon. Every committed change is logged once as a line such as
// "slider value 0.42" (a slider drag logs at its end, not per move).
//
// Lifetime: built into the toolkit root (the widget becomes a top-level
// container of the root, the pop-up is owned here) and taken out of it again
// by the destructor, which must run before the root is destroyed.
//
// Thread contract: the UI thread, the one that pumps the window's input.

#include <cstdint>
#include <functional>
#include <memory>

namespace ulra::tolvi {
class button;
class check_box;
class combo;
struct event;
class item;
class label;
class list;
class pop_up_widget;
class slider;
class toggle;
class widget;
}  // namespace ulra::tolvi

namespace kaveli {

class demo_ui {
 public:
  // Builds the panel at (x, y) of the UI area.
  demo_ui(std::int32_t x, std::int32_t y);
  ~demo_ui();
  demo_ui(const demo_ui&) = delete;
  demo_ui& operator=(const demo_ui&) = delete;

  // Once per frame before the draw: logs an open or close that happened
  // since the last call (through the button, the pop-up's own buttons, the
  // focus leaving it or Escape).
  void update();

  // What the operator's clicks do, for the unattended run and the tests.
  bool is_pop_up_open() const;
  void open_pop_up();
  void close_pop_up();
  // The button's action: closes the pop-up when it was open at the last
  // `update` (a click on the button has by then already taken the focus out
  // of it), opens it otherwise.
  void toggle_pop_up();

  // The centre of the button, in UI pixels (for scripted clicks).
  std::int32_t button_x() const;
  std::int32_t button_y() const;
  ulra::tolvi::widget* panel() const { return panel_; }
  ulra::tolvi::pop_up_widget* pop_up() const { return pop_up_.get(); }

  // The panel of controls and its members (all owned by that panel).
  ulra::tolvi::widget* controls() const { return controls_; }
  ulra::tolvi::label* value_label() const { return value_label_; }
  ulra::tolvi::button* ask_button() const { return ask_button_; }
  ulra::tolvi::check_box* loop_box() const { return loop_box_; }
  ulra::tolvi::toggle* mute_toggle() const { return mute_toggle_; }
  ulra::tolvi::slider* level_slider() const { return level_slider_; }
  ulra::tolvi::list* cue_list() const { return cue_list_; }
  ulra::tolvi::combo* output_combo() const { return output_combo_; }
  // The ask button's action: shows the question "Blackout the output?"
  // (Yes: its button or key Y, No: its button or key N) unless one is
  // showing.
  void ask();
  // True while the question waits for its answer.
  bool is_asking() const { return asking_; }

  // Where the events of the root that are not the panels' own go (the
  // other panels of the window); none: dropped.
  void set_other_events(std::function<void(const ulra::tolvi::event&)> handler) { other_events_ = std::move(handler); }

 private:
  void build_controls(std::int32_t x, std::int32_t y);

  ulra::tolvi::widget* panel_ = nullptr;  // owned by the root
  ulra::tolvi::item* button_ = nullptr;   // owned by the panel
  std::unique_ptr<ulra::tolvi::pop_up_widget> pop_up_;
  bool logged_open_ = false;
  ulra::tolvi::widget* controls_ = nullptr;  // owned by the root
  ulra::tolvi::label* value_label_ = nullptr;
  ulra::tolvi::button* ask_button_ = nullptr;
  ulra::tolvi::check_box* loop_box_ = nullptr;
  ulra::tolvi::toggle* mute_toggle_ = nullptr;
  ulra::tolvi::slider* level_slider_ = nullptr;
  ulra::tolvi::list* cue_list_ = nullptr;
  ulra::tolvi::combo* output_combo_ = nullptr;
  bool asking_ = false;
  double logged_level_ = 0.5;  // the slider's value as last logged
  std::function<void(const ulra::tolvi::event&)> other_events_;
};

// The bounded unattended run's script: with `frames` frames, opens the
// pop-up by a click on the button a third of the way through and closes it
// by a click beside the panel at two thirds, the way the operator would
// (through the root's pointer entries). Runs nothing for fewer than 3
// frames. With 9 frames or more it also drags the slider 20 pixels to the
// right (a tenth of its range) at a ninth, and on the two frames after the
// pop-up closed clicks the ask button and answers the question with its
// key Y.
void run_demo_script(demo_ui& ui, int frame, int frames);

}  // namespace kaveli
