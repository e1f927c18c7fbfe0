#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/event.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// The ids come from a peer's event: more than any panel holds are cut off.
constexpr std::size_t max_snapshot_ids = 4096;

}  // namespace

std::ostream& tolvi_interface::write_ui_snapshot(std::ostream& os, const std::vector<std::int32_t>& all_ids) {
  std::span<const std::int32_t> ids(all_ids);
  if (!ULRA_ASSERT(ids.size() <= max_snapshot_ids)) ids = ids.first(max_snapshot_ids);
  os << "<tolvi_interface>\n";
  if (!ids.empty()) {
    os << "<container_ids> ";
    for (const std::int32_t id : ids) os << "<id> " << id << " </id> ";
    os << "</container_ids>\n";
    // An id listed twice is written once: a whole panel's state per repeat
    // would let a short list grow the message without bound.
    std::set<std::int32_t> written;
    for (const std::int32_t id : ids) {
      const item* it = lookup_item(id);
      if (!it || !written.insert(id).second) continue;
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
