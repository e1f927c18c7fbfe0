#include "ulra/gl/ui/tolvi/widget.h"

#include <istream>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

widget::widget(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
               ivec2 position)
    : container(label, id, visible, has_title_bar, fixed, position) {
  update_title_width();
  apply_title_min_size();
}

void widget::apply_title_min_size() {
  if (has_title_bar_) set_min_size(title_bar_size_.x, title_bar_size_.y + button_size_.y);
  else set_min_size(0, button_size_.y);
}

void widget::add_item(item* it) {
  if (it) container::add_item(it);
}

void widget::add_items(std::vector<item*>& list) {
  std::vector<item*> copy = list;
  list.clear();
  container::add_items(copy);
}

std::ostream& widget::write_xml(std::ostream& os) const {
  os << "<widget>\n<container_widget> ";
  container::write_xml(os);
  os << " </container_widget> </widget>\n";
  return os;
}

void widget::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token == "<container>") {
    xml_utils::restore_position(is, start);
    container::read_xml(is);
    return;
  }
  if (token != "<widget>") {
    xml_utils::restore_position(is, start);
    return;
  }
  read_wrapped_container(is, "</widget>");
}

}  // namespace ulra::tolvi
