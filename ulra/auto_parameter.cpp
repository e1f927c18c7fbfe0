#include "ulra/auto_parameter.h"

#include <istream>
#include <ostream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/xml_utils.h"

namespace ulra {
namespace {

// Reads the next word into `token` and checks it.
void read_close(std::istream& is, std::string& token, const char* close, std::uint32_t line) {
  is >> token;
  xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
}

template <class T>
void read_field(std::istream& is, std::string& token, T& target, const char* close, std::uint32_t line) {
  T value = target;
  is >> value;
  if (is.fail()) return;
  target = value;
  read_close(is, token, close, line);
}

// Choice lists of real shows hold a few hundred entries; a saved list beyond
// this is damaged or hostile and its further items are dropped.
constexpr std::size_t max_saved_selection_items = 65536;

}  // namespace

auto_parameter::auto_parameter(std::string name_value, std::int32_t id_value, bool expandable)
    : id(id_value), name(std::move(name_value)), is_expandable(expandable) {}

void auto_parameter::read_xml(std::istream& is) {
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<auto_parameter>") {
    xml_utils::restore_position(is, start);
    return;
  }
  while (!is.fail() && token != "</auto_parameter>") {
    if (!(is >> token)) break;
    if (token == "<id>") {
      read_field(is, token, id, "</id>", __LINE__);
    } else if (token == "<s_value>") {
      // The name is one whole line, spaces kept; the first line read is
      // normally the empty rest of the opening tag's line.
      std::string line;
      while (std::getline(is, line) && line.empty()) {
      }
      if (is.fail()) break;
      if (line == "</s_value>") {
        name.clear();
        token = line;
      } else {
        name = line;
        read_close(is, token, "</s_value>", __LINE__);
      }
    } else if (token == "<is_visible>") {
      read_field(is, token, is_visible, "</is_visible>", __LINE__);
    } else if (token == "<is_enabled>") {
      read_field(is, token, is_enabled, "</is_enabled>", __LINE__);
    } else if (token == "<is_expandable>") {
      read_field(is, token, is_expandable, "</is_expandable>", __LINE__);
    } else if (token == "<auto_undo_redo>") {
      read_field(is, token, auto_undo_redo, "</auto_undo_redo>", __LINE__);
    }
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</auto_parameter>");
}

std::ostream& auto_parameter::write_xml(std::ostream& os) const {
  os << "<auto_parameter>\n"
     << "<id>\n"
     << id << "\n</id>\n"
     << "<type>\n"
     << type() << "\n</type>\n"
     << "<s_value>\n"
     << name << "\n</s_value>\n"
     << "<is_visible>\n"
     << (is_visible ? 1 : 0) << "\n</is_visible>\n"
     << "<is_enabled>\n"
     << (is_enabled ? 1 : 0) << "\n</is_enabled>\n"
     << "<is_expandable>\n"
     << (is_expandable ? 1 : 0) << "\n</is_expandable>\n"
     << "<auto_undo_redo>\n"
     << (auto_undo_redo ? 1 : 0) << "\n</auto_undo_redo>\n"
     << "</auto_parameter>\n";
  return os;
}

// ----------------------------------------------------------------------------

auto_parameter_selection::auto_parameter_selection(std::string name_value, std::int32_t id_value,
                                                   std::vector<selection_item> item_list, std::int32_t selected)
    : auto_parameter(std::move(name_value), id_value, true), value(selected), items(std::move(item_list)) {
  for (const auto& item : items)
    if (item.value == value) selected_name = item.name;
}

const std::string& auto_parameter_selection::get_type_name() {
  static const std::string name = "auto_parameter_selection";
  return name;
}

void auto_parameter_selection::read_xml(std::istream& is) {
  const auto start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<auto_parameter_selection>") {
    xml_utils::restore_position(is, start);
    return;
  }
  while (!is.fail() && token != "</auto_parameter_selection>") {
    if (!(is >> token)) break;
    if (token == "<base>") {
      auto_parameter::read_xml(is);
      read_close(is, token, "</base>", __LINE__);
    } else if (token == "<value>") {
      read_field(is, token, value, "</value>", __LINE__);
    } else if (token == "<selected_name>") {
      selected_name = xml_utils::read_until_close_tag(is, "</selected_name>");
      token = "</selected_name>";
    } else if (token == "<items>") {
      items.clear();
      bool dropped = false;
      while (!is.fail() && token != "</items>") {
        if (!(is >> token)) break;
        if (token != "<item>") continue;
        selection_item item;
        while (!is.fail() && token != "</item>") {
          if (!(is >> token)) break;
          if (token == "<name>") {
            item.name = xml_utils::read_until_close_tag(is, "</name>");
            token = "</name>";
          } else if (token == "<value>") {
            read_field(is, token, item.value, "</value>", __LINE__);
          }
        }
        ULRA_CHECK_CLOSE_TOKEN(token, "</item>");
        // An item cut short by a failed stream is kept with what it got.
        if (items.size() < max_saved_selection_items)
          items.push_back(std::move(item));
        else
          dropped = true;
      }
      if (dropped)
        ULRA_ASSERT_MSG(!dropped, "auto_parameter_selection: a saved choice list beyond 65536 items is cut there");
      ULRA_CHECK_CLOSE_TOKEN(token, "</items>");
    }
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</auto_parameter_selection>");
}

std::ostream& auto_parameter_selection::write_xml(std::ostream& os) const {
  os << "<auto_parameter_selection>\n<base>\n";
  auto_parameter::write_xml(os);
  os << "\n</base>\n"
     << "<value>\n"
     << value << "\n</value>\n"
     << "<selected_name>\n";
  xml_utils::write_text_block(os, selected_name);
  os << "\n</selected_name>\n"
     << "<items>\n";
  for (const auto& item : items) {
    os << "<item>\n"
       << "<name>\n";
    xml_utils::write_text_block(os, item.name);
    os << "\n</name>\n"
       << "<value>\n"
       << item.value << "\n</value>\n"
       << "\n</item>\n";
  }
  os << "\n</items>\n"
     << "</auto_parameter_selection>\n";
  return os;
}

// ----------------------------------------------------------------------------

std::map<std::string, auto_parameter_creator>& auto_parameter_registry() {
  static std::map<std::string, auto_parameter_creator> registry;
  return registry;
}

std::unique_ptr<auto_parameter> create_auto_parameter(const std::string& type_name) {
  auto& registry = auto_parameter_registry();
  auto it = registry.find(type_name);
  if (it == registry.end()) return nullptr;
  return it->second();  // an entry without a callable throws std::bad_function_call
}

}  // namespace ulra
