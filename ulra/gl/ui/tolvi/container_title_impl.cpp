// The container's title editor: a label (label.h) in a pop-up the container
// owns. The label and the pop-up report through queued callbacks, so the
// end of the edit runs after the input operation that caused it returned,
// and never after the container is gone.

#include <memory>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

void container::edit_title() {
  if (title_editing_ || !title_editable_) return;
  if (!ULRA_ASSERT(label_editor_w_ == 0)) return;
  title_editing_ = true;
  previous_label_ = label_;
  auto editor = std::make_unique<pop_up_widget>(this);
  editor->set_margin(0);
  const ivec2 at = get_absolute_position();
  auto* title = new label(label_, invalid_id);
  title->set_font(font_);
  title->set_editable(true);
  title->set_cursor(text_cursor);
  title->set_min_size(std::max(title_bar_size_.x, 40), 0);
  title->set_editing(true);
  const std::weak_ptr<int> alive = title_editor_alive_;
  auto end = [this, alive](event& e) {
    if (!alive.expired()) end_title_edit(e);
  };
  title->set_callback(end);
  editor->set_callback(end);
  editor->add_item(title);
  editor->set_position(at);
  label_editor_w_ = std::move(editor);
  tolvi_interface* root = tolvi_interface::instance();
  root->set_pop_up(label_editor_w_.get());
  root->set_focus(title);
}

void container::end_title_edit(const event& e) {
  const auto kind = e.kind();
  if (!title_editing_ || (kind != event_kind::text_validated && kind != event_kind::cancelled)) return;
  tolvi_interface* root = tolvi_interface::instance();
  if (root->get_pop_up() == label_editor_w_.get()) root->set_pop_up(nullptr);
  // The pop-up no longer tells this container of focus moves while it goes.
  static_cast<pop_up_widget*>(label_editor_w_.get())->set_owner(nullptr);
  label_editor_w_.reset();
  if (!root->get_focus()) root->set_focus(this);
  title_editing_ = false;
  if (kind != event_kind::text_validated) return;
  set_label(e.s_value);
  event changed = make_event(event_kind::text_validated);
  changed.s_value = label_;
  raise_event(std::move(changed));
}

}  // namespace ulra::tolvi
