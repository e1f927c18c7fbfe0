#include "ulra/gl/ui/tolvi/key_names.h"

#include <algorithm>

#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::string> words_of(const std::string& query) {
  std::vector<std::string> words;
  std::string word;
  for (char c : ascii_lower(query)) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string key_name(std::int32_t key) {
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return std::string(1, static_cast<char>(key));
  if (key >= 96 && key <= 105) return "NUM " + std::string(1, static_cast<char>('0' + key - 96));
  if (key == 112) return "F1 ";
  if (key >= 113 && key <= 123) return "F" + std::to_string(key - 111);
  switch (key) {
    case 3:
    case 12: return "Break";
    case 8: return "Back";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "Page up";
    case 34: return "Page down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left arrow";
    case 38: return "Up arrow";
    case 39: return "Right arrow";
    case 40: return "Down arrow";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Exec";
    case 44: return "Print screen";
    case 45: return "Insert";
    case 46: return "Del";
    case 47: return "Help";
    case 95: return "Sleep";
    case 106: return "*";
    case 107:
    case 187: return "+";
    case 108: return "\\";
    case 109:
    case 189: return "-";
    case 110:
    case 190: return ".";
    case 111:
    case 191: return "/";
    case 144: return "Num lock";
    case 145: return "Scroll";
    case 160: return "LShift";
    case 161: return "RShift";
    case 162: return "LCtrl";
    case 163: return "RCtrl";
    case 164: return "LAlt";
    case 165: return "RAlt";
    case 186: return ";";
    case 188: return ",";
    case 192: return "~";
    case 219: return "[";
    case 221: return "]";
    case 222: return "'";
    default: return {};
  }
}

std::string shortcut_text(const key_shortcut& shortcut) {
  std::string text;
  if (shortcut.ctrl) text += "Ctrl+";
  if (shortcut.shift) text += "Shift+";
  if (shortcut.alt) text += "Alt+";
  return text + key_name(shortcut.key);
}

void tolvi_interface::filter_shortcuts(const std::vector<key_shortcut>& records, std::vector<key_shortcut>& out,
                                       const std::string& query) {
  const std::vector<std::string> words = words_of(query);
  for (const key_shortcut& record : records) {
    if (!words.empty()) {
      const std::string text =
          ascii_lower(record.name) + " " + ascii_lower(record.group) + " " + ascii_lower(shortcut_text(record));
      const bool all = std::all_of(words.begin(), words.end(),
                                   [&](const std::string& w) { return text.find(w) != std::string::npos; });
      if (!all) continue;
    }
    out.push_back(record);
  }
}

std::vector<key_shortcut> tolvi_interface::search_shortcuts(const std::string& query) const {
  std::vector<key_shortcut> found;
  filter_shortcuts(shortcuts_, found, query);
  return found;
}

std::map<std::int32_t, std::vector<key_shortcut>> tolvi_interface::search_container_shortcuts(
    const std::string& query) const {
  std::map<std::int32_t, std::vector<key_shortcut>> found;
  for (const auto& [id, list] : container_shortcuts_) {
    std::vector<key_shortcut> matches;
    filter_shortcuts(list, matches, query);
    // A query without words keeps every container, even one with an empty
    // list, as a copy of the whole table.
    if (!matches.empty() || words_of(query).empty()) found.emplace(id, std::move(matches));
  }
  return found;
}

}  // namespace ulra::tolvi
