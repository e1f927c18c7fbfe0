#include "ulra/system/registry_store.h"

#include <cctype>
#include <charconv>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ulra/xml_utils.h"

namespace ulra::system {
namespace {

// Reads `<tag>` value `</tag>` for a text value.
bool read_text_element(std::istream& is, const char* tag, std::string& out) {
  if (xml_utils::read_token(is) != xml_utils::get_open_tag(tag)) return false;
  xml_utils::unescape_text(is, out);
  return xml_utils::read_token(is) == xml_utils::get_close_tag(tag);
}

bool parse_type(const std::string& text, std::int32_t& type) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  while (last != first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
  const auto [ptr, ec] = std::from_chars(first, last, type);
  return first != last && ec == std::errc() && ptr == last;
}

class store_reader {
 public:
  store_reader(std::string_view text, std::string& damage) : in_(std::string(text)), damage_(damage) {}

  registry_store read() {
    damage_.clear();
    std::string token = xml_utils::read_token(in_);
    if (token != "<registry>") {
      note(token.empty() ? "the file is empty" : "it does not start with <registry>", nullptr);
      token = skip_to_key();
    } else {
      token = xml_utils::read_token(in_);
    }
    for (;;) {
      if (token == "</registry>") break;
      if (token.empty()) {
        note("it ends before </registry>", nullptr);
        break;
      }
      if (token != "<key>") {
        note("unexpected text between keys", nullptr);
        token = skip_to_key();
        continue;
      }
      token = read_key();
    }
    return std::move(store_);
  }

 private:
  // Reads one key after its "<key>"; returns the token to go on with.
  std::string read_key() {
    registry_key key;
    if (!read_text_element(in_, "path", key.path)) {
      note("a key without a readable path", nullptr);
      return skip_to_key();
    }
    std::string token = xml_utils::read_token(in_);
    while (token == "<value>") {
      registry_value v;
      std::string type;
      if (!read_text_element(in_, "name", v.name) || !read_text_element(in_, "type", type) ||
          !parse_type(type, v.type) || !read_text_element(in_, "data", v.data) ||
          xml_utils::read_token(in_) != "</value>") {
        note("a damaged value", &key.path);
        keep(std::move(key));
        return skip_to_key();
      }
      key.values.push_back(std::move(v));
      token = xml_utils::read_token(in_);
    }
    const bool closed = token == "</key>";
    if (!closed) note("a key without its </key>", &key.path);
    keep(std::move(key));
    return closed ? xml_utils::read_token(in_) : skip_to_key();
  }

  // Skips to the next "<key>" (or "</registry>", or the end: "").
  std::string skip_to_key() {
    in_.clear(in_.rdstate() & ~std::ios::failbit);
    for (;;) {
      std::string token = xml_utils::read_token(in_);
      if (token.empty() || token == "<key>" || token == "</registry>") return token;
    }
  }

  // A key read twice is one key; a value read twice (in one key or in two
  // copies of it) keeps its first copy, the one every reader finds. Indexed,
  // so a file of many keys or values loads in linear time.
  void keep(registry_key key) {
    std::string folded = key.path;
    for (char& c : folded) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto [at, added] = index_.try_emplace(std::move(folded), store_.size());
    if (added) {
      store_.push_back({std::move(key.path), {}});
      names_.emplace_back();
    }
    registry_key& k = store_[at->second];
    std::unordered_set<std::string>& names = names_[at->second];
    for (registry_value& v : key.values)
      if (names.insert(v.name).second) k.values.push_back(std::move(v));
  }

  void note(const char* what, const std::string* key) {
    if (!damage_.empty()) return;
    in_.clear(in_.rdstate() & ~std::ios::failbit);
    const auto at = in_.tellg();
    damage_ = at >= 0 ? "at byte " + std::to_string(static_cast<long long>(at)) : std::string("at the end");
    if (key) damage_ += " in key " + key->substr(0, 256);
    damage_ += std::string(": ") + what;
  }

  std::istringstream in_;
  std::string& damage_;
  registry_store store_;
  std::unordered_map<std::string, std::size_t> index_;  // folded path -> key in store_
  std::vector<std::unordered_set<std::string>> names_;  // value names of each key in store_
};

}  // namespace

bool same_registry_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i];
    char y = b[i] == '/' ? '\\' : b[i];
    if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y))) return false;
  }
  return true;
}

registry_store read_registry_store(std::string_view text, std::string& damage) {
  return store_reader(text, damage).read();
}

void write_registry_store(std::ostream& out, const registry_store& store) {
  xml_utils::xml_writer w(out);
  out << "<registry>\n";
  for (const registry_key& key : store) {
    out << "<key>\n";
    w.write("path", key.path);
    for (const registry_value& v : key.values) {
      out << "<value>\n";
      w.write("name", v.name).write("type", v.type).write("data", v.data);
      out << "</value>\n";
    }
    out << "</key>\n";
  }
  out << "</registry>\n";
}

}  // namespace ulra::system
