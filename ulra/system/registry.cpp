#include "ulra/system/registry.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/safe_save.h"
#include "ulra/xml_utils.h"

namespace ulra::system {
namespace {

constexpr std::int32_t type_text = 1;   // REG_SZ
constexpr std::int32_t type_dword = 4;  // REG_DWORD

struct value_entry {
  std::string name;
  std::int32_t type = type_text;
  std::string data;  // text, or the decimal number of a REG_DWORD value
};

struct key_entry {
  std::string path;
  std::vector<value_entry> values;
};

using store = std::vector<key_entry>;

std::recursive_mutex& registry_mutex() {
  static std::recursive_mutex m;
  return m;
}

std::string g_folders[2];  // [hklm], [hkcu]; empty: default. Guarded by registry_mutex.

std::string default_folder(registry_root root) {
  if (root == hklm) return "/etc/kaveli";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/kaveli";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/kaveli";
  return ".config/kaveli";
}

bool same_key(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '/' ? '\\' : a[i];
    char y = b[i] == '/' ? '\\' : b[i];
    if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y))) return false;
  }
  return true;
}

// Reads `<tag>` value `</tag>` for a text value.
bool read_text_element(std::istream& is, const char* tag, std::string& out) {
  if (xml_utils::read_token(is) != xml_utils::get_open_tag(tag)) return false;
  xml_utils::unescape_text(is, out);
  return xml_utils::read_token(is) == xml_utils::get_close_tag(tag);
}

// A missing file is an empty store. A damaged one is reported and read as far
// as it is sound; a later write then keeps what was read.
store load(const std::string& file) {
  store s;
  std::ifstream in(file, std::ios::binary);
  if (!in) return s;
  if (xml_utils::read_token(in) != "<registry>") {
    log_warning << "registry : " << file << " is not a settings store; ignored.";
    return s;
  }
  for (std::string token = xml_utils::read_token(in); in && token == "<key>"; token = xml_utils::read_token(in)) {
    key_entry key;
    if (!read_text_element(in, "path", key.path)) break;
    std::string t = xml_utils::read_token(in);
    while (in && t == "<value>") {
      value_entry v;
      std::string type_text_value;
      if (!read_text_element(in, "name", v.name) || !read_text_element(in, "type", type_text_value) ||
          !read_text_element(in, "data", v.data) || xml_utils::read_token(in) != "</value>") {
        log_warning << "registry : " << file << " is damaged in key " << key.path << ".";
        s.push_back(std::move(key));
        return s;
      }
      v.type = std::atoi(type_text_value.c_str());
      key.values.push_back(std::move(v));
      t = xml_utils::read_token(in);
    }
    s.push_back(std::move(key));
    if (t != "</key>") break;
  }
  return s;
}

bool save(const std::string& file, const store& s) {
  return save_file_safely(file, [&s](std::ostream& out) {
    xml_utils::xml_writer w(out);
    out << "<registry>\n";
    for (const key_entry& key : s) {
      out << "<key>\n";
      w.write("path", key.path);
      for (const value_entry& v : key.values) {
        out << "<value>\n";
        w.write("name", v.name).write("type", v.type).write("data", v.data);
        out << "</value>\n";
      }
      out << "</key>\n";
    }
    out << "</registry>\n";
  });
}

key_entry* find_key(store& s, const std::string& path) {
  for (key_entry& k : s)
    if (same_key(k.path, path)) return &k;
  return nullptr;
}

bool set_value(const std::string& key, const std::string& name, std::int32_t type, const std::string& data,
               registry_root root) {
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  const std::string file = get_registry_file(root);
  store s = load(file);
  key_entry* k = find_key(s, key);
  if (!k) return false;
  value_entry* target = nullptr;
  for (value_entry& v : k->values)
    if (v.name == name) target = &v;
  if (!target) {
    k->values.push_back({name, type, data});
  } else {
    target->type = type;
    target->data = data;
  }
  const bool ok = save(file, s);
  const long status = ok ? 0L : 1L;
  ULRA_ASSERT(status == 0L);
  return ok;
}

// The raw data of a value as the hives gave it: texts without their
// terminating zero, integers as four little-endian bytes.
bool get_raw(const std::string& key, const std::string& name, std::string& data, std::int32_t& type,
             registry_root root) {
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  store s = load(get_registry_file(root));
  key_entry* k = find_key(s, key);
  if (!k) return false;
  for (const value_entry& v : k->values) {
    if (v.name != name) continue;
    type = v.type;
    if (v.type == type_dword) {
      const auto n = static_cast<std::uint32_t>(std::strtoll(v.data.c_str(), nullptr, 10));
      data.assign({static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
                   static_cast<char>((n >> 24) & 0xFF)});
    } else {
      data = v.data;
    }
    return true;
  }
  return false;
}

}  // namespace

void set_registry_folder(registry_root root, const std::string& folder) {
  if (root != hklm && root != hkcu) return;
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  g_folders[root] = folder;
}

std::string get_registry_folder(registry_root root) {
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  const registry_root r = root == hklm ? hklm : hkcu;
  return g_folders[r].empty() ? default_folder(r) : g_folders[r];
}

std::string get_registry_file(registry_root root) {
  return get_registry_folder(root) + "/registry.dat";
}

bool create_registry_key(const std::string& key, registry_root root) {
  if (root == hkcu_else_hklm) {
    ULRA_ASSERT_MSG(false, "create_registry_key() doesn't support hcku_else_hklm");
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  const std::string file = get_registry_file(root);
  store s = load(file);
  if (find_key(s, key)) return true;
  s.push_back({key, {}});
  return save(file, s);
}

bool set_registry_value(const std::string& key, const std::string& name, const std::string& value, registry_root root) {
  if (root == hkcu_else_hklm) {
    ULRA_ASSERT_MSG(false, "set_registry_value() doesn't support hcku_else_hklm");
    return false;
  }
  return set_value(key, name, type_text, value, root);
}

bool set_registry_value(const std::string& key, const std::string& name, std::int32_t value, registry_root root) {
  if (root == hkcu_else_hklm) {
    ULRA_ASSERT_MSG(false, "set_registry_value() doesn't support hcku_else_hklm");
    return false;
  }
  return set_value(key, name, type_dword, std::to_string(value), root);
}

bool get_registry_value(const std::string& key, const std::string& name, std::string& value, registry_root root) {
  if (root == hkcu_else_hklm)
    return get_registry_value(key, name, value, hkcu) || get_registry_value(key, name, value, hklm);
  std::string data;
  std::int32_t type = 0;
  if (!get_raw(key, name, data, type, root)) return false;
  value = std::move(data);
  return true;
}

bool get_registry_value(const std::string& key, const std::string& name, std::int32_t& value, registry_root root) {
  if (root == hkcu_else_hklm)
    return get_registry_value(key, name, value, hkcu) || get_registry_value(key, name, value, hklm);
  std::string data;
  std::int32_t type = 0;
  if (!get_raw(key, name, data, type, root) || data.size() < 4) return false;
  std::uint32_t n = 0;
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  value = static_cast<std::int32_t>(n);
  return true;
}

}  // namespace ulra::system
