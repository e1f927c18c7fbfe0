#include <ostream>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

std::ostream& tolvi_interface::write_ui_snapshot(std::ostream& os, const std::vector<std::int32_t>& ids) {
  os << "<tolvi_interface>\n";
  if (!ids.empty()) {
    os << "<container_ids> ";
    for (const std::int32_t id : ids) os << "<id> " << id << " </id> ";
    os << "</container_ids>\n";
    for (const std::int32_t id : ids) {
      const item* it = lookup_item(id);
      if (!it) continue;
      os << "<item_base> " << it->get_id() << ' ';
      it->write_xml(os);
      os << " </item_base>\n";
    }
  } else {
    os << "<container_ids> </container_ids>\n";
    for (const container* c : top_containers_) {
      os << "<container_base> ";
      c->write_xml(os);
      os << " </container_base>\n";
    }
  }
  os << "<global_key>\n";
  for (const key_shortcut& s : shortcuts_) {
    os << "<gk_ski> <ski>\n</key> " << static_cast<std::uint32_t>(s.key) << "</ski_kms> ";
    write_kms(os, key_modifiers_state{s.ctrl, s.alt, s.shift});
    os << "</ei> " << s.command_id << "</aks> " << s.key_states.value() << "\n</ski>\n</gk_ski>\n";
  }
  os << "</global_key>\n";
  os << "<widget_opacity_v2> ";
  xml_utils::write_value(os, alpha_);
  os << " </widget_opacity_v2> ";
  os << "</tolvi_interface>\n";
  return os;
}

}  // namespace ulra::tolvi
