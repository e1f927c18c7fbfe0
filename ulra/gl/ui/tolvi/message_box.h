#pragma once
// A small top-level widget that asks the operator a question: a title bar,
// an optional message text, an optional content widget of the caller's and
// a row of up to four buttons, each with a text, an answer value, an
// optional event and an optional key.
//
// Nothing waits on a box. The caller builds it (usually with `new`), hands
// it to the root with `tolvi_interface::show_message_box` and forgets it;
// the root owns it from then on. Pressing a button (pointer or key) raises
// the button's event, then the result event (type 20, the box's id, the
// button's value as an integer), and hides the box; the root deletes an
// answered box at its next draw once it has faded out. Callers must not
// touch a box after it has been answered. A modal box only means that while
// it is the front box the root keeps pointer input and the focus on it.
//
// Only the buttons close a box: no close button, no minimise, Ctrl+F4 does
// nothing. Subclasses (file dialogs) override `on_button_0` to
// `on_button_3` to check their own state before calling the base.
//
// Ownership: `content` is the box's (a child once added; the destructor
// deletes it first); the text label and the button row are children.
// Thread contract: UI thread only.

#include <array>
#include <cstdint>
#include <string>

#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi {

// One answer of a box. An empty text means the button does not exist; a
// default event (type 0, kind -1) means no event of its own; key -1 none.
struct message_box_button {
  std::string text;
  std::int32_t value = 0;
  ::ulra::tolvi::event event;
  std::int32_t key = -1;
  // The button's event is raised when it has a type or a kind.
  bool has_event() const { return event.type != 0 || event.event_type != -1; }
};

class message_box : public widget {
 public:
  // The bare form, for subclasses: no text, no content, no buttons yet
  // (they fill `buttons_` and call `build_button_row`).
  message_box(const std::string& title, std::int32_t id, ivec2 position, bool modal);
  // The forms with buttons: buttons not given are empty; a box whose four
  // texts are all empty still gets an "Ok" button. `content` (may be null)
  // passes to the box.
  message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position, bool modal,
              const message_box_button& b0, widget* content = nullptr);
  message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position, bool modal,
              const message_box_button& b0, const message_box_button& b1, widget* content = nullptr);
  message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position, bool modal,
              const message_box_button& b0, const message_box_button& b1, const message_box_button& b2,
              widget* content = nullptr);
  message_box(const std::string& title, const std::string& text, std::int32_t id, ivec2 position, bool modal,
              const message_box_button& b0, const message_box_button& b1, const message_box_button& b2,
              const message_box_button& b3, widget* content = nullptr);
  ~message_box() override;

  std::int32_t get_type() const override { return static_cast<std::int32_t>(item_type::message_box); }

  // The container's key handling runs first; then a first press (state 1)
  // of an option's key presses the first option with that key, even when a
  // child used the key already. Repeats and releases never press.
  bool on_key(std::int32_t key, std::int32_t state) override;

  // Press button 0 to 3. The event argument is unused by the base.
  virtual void on_button_0(event& e);
  virtual void on_button_1(event& e);
  virtual void on_button_2(event& e);
  virtual void on_button_3(event& e);

  // The row of the buttons with a text (side by side, no gaps for empty
  // ones), added to the box; returned to the caller.
  widget* build_button_row();
  // The multi-line label showing the text, when there is a text.
  void add_text_label();
  // Adds `content` as a child when it is set.
  void add_content();

  const std::string& get_title() const { return title_; }
  const std::string& get_text() const { return text_; }
  bool is_modal() const { return modal_; }
  widget* get_content() const { return content_; }
  const std::array<message_box_button, 4>& get_buttons() const { return buttons_; }
  // True until a button was pressed; the root never deletes a box while it
  // is set.
  bool awaits_answer() const { return active_; }

 protected:
  // The answer of button i (0 to 3): its event, the result event, then the
  // box hides. Nothing once answered.
  void press(std::size_t i);

  std::string title_;
  std::string text_;
  bool modal_ = false;
  widget* content_ = nullptr;
  std::array<message_box_button, 4> buttons_;
  bool active_ = true;

 private:
  void set_up();
};

// The ready-made yes/no question: a modal "Confirmation Box" with the
// message, centred; "yes" (value 1, Enter) raises an event of kind 0 with
// the id, string id, `i_value` yes_value and `b_value` true; "no" (value 0,
// Escape) the same with no_value and false.
void show_confirmation_box(std::int32_t id, const std::string& string_id, const char* message,
                           std::int32_t yes_value, std::int32_t no_value, const std::string& yes_text,
                           const std::string& no_text, bool fixed);

}  // namespace ulra::tolvi
