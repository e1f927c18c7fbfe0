#include "ulra/system/registry.h"

#include <cstdlib>
#include <mutex>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/system/registry_store.h"
#include "ulra/system/safe_save.h"
#include "ulra/system/settings_file.h"

namespace ulra::system {
namespace {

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

// A store as loaded: the keys that could be read, and whether the file must
// be kept (as ".bad") rather than replaced when a value is written.
struct loaded_store {
  registry_store keys;
  bool keep_file = false;
};

// Every read loads the file again: one report per episode and store.
settings_file_reports g_reports[2];

void report_problem(registry_root root, const std::string& problem) {
  if (auto due = g_reports[root == hklm ? hklm : hkcu].due(problem))
    log_warning << "registry : " << problem << due.note();
}

// A missing file is an empty store. One that cannot be read, or is damaged,
// is reported and read as far as it is sound; the next write keeps the keys
// that were read and keeps the file itself as "<file>.bad".
loaded_store load(const std::string& file, registry_root root) {
  loaded_store result;
  const settings_file f = read_settings_file(file, max_registry_file_bytes);
  if (f.state == settings_file_state::missing) {
    report_problem(root, {});
    return result;
  }
  if (!f.readable()) {
    result.keep_file = true;
    report_problem(root, file + " " + f.problem() + "; its values are not available. It is kept, as " +
                             bad_copy_path(file) + ", when a value is written.");
    return result;
  }
  std::string damage;
  result.keys = read_registry_store(f.text, damage);
  result.keep_file = !damage.empty();
  report_problem(root, damage.empty()
                           ? std::string()
                           : file + " is damaged " + damage + "; the keys read are used. The file is kept, as " +
                                 bad_copy_path(file) + ", when a value is written.");
  return result;
}

// Saves the store; a file that could not be read whole is kept as ".bad".
status_t save(const std::string& file, const loaded_store& s) {
  status_t saved = save_file_safely(
      file, [&s](std::ostream& out) { write_registry_store(out, s.keys); },
      s.keep_file ? existing_file::keep_as_bad : existing_file::replace);
  if (saved.ok() && !saved.message.empty()) log_warning << "registry : " << file << " rewritten; " << saved.message;
  return saved;
}

registry_key* find_key(registry_store& s, const std::string& path) {
  for (registry_key& k : s)
    if (same_registry_key(k.path, path)) return &k;
  return nullptr;
}

bool set_value(const std::string& key, const std::string& name, std::int32_t type, const std::string& data,
               registry_root root) {
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  const std::string file = get_registry_file(root);
  loaded_store s = load(file, root);
  registry_key* k = find_key(s.keys, key);
  if (!k) return false;
  registry_value* target = nullptr;
  for (registry_value& v : k->values)
    if (v.name == name) target = &v;
  if (!target) {
    k->values.push_back({name, type, data});
  } else {
    target->type = type;
    target->data = data;
  }
  const long status = save(file, s).code;
  ULRA_ASSERT(status == 0L);
  return status == 0L;
}

// The raw data of a value as the hives gave it: texts without their
// terminating zero, integers as four little-endian bytes.
bool get_raw(const std::string& key, const std::string& name, std::string& data, std::int32_t& type,
             registry_root root) {
  std::lock_guard<std::recursive_mutex> lock(registry_mutex());
  loaded_store s = load(get_registry_file(root), root);
  registry_key* k = find_key(s.keys, key);
  if (!k) return false;
  for (const registry_value& v : k->values) {
    if (v.name != name) continue;
    type = v.type;
    if (v.type == registry_type_dword) {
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
  loaded_store s = load(file, root);
  if (find_key(s.keys, key)) return true;
  s.keys.push_back({key, {}});
  return save(file, s).ok();
}

bool set_registry_value(const std::string& key, const std::string& name, const std::string& value, registry_root root) {
  if (root == hkcu_else_hklm) {
    ULRA_ASSERT_MSG(false, "set_registry_value() doesn't support hcku_else_hklm");
    return false;
  }
  return set_value(key, name, registry_type_text, value, root);
}

bool set_registry_value(const std::string& key, const std::string& name, std::int32_t value, registry_root root) {
  if (root == hkcu_else_hklm) {
    ULRA_ASSERT_MSG(false, "set_registry_value() doesn't support hcku_else_hklm");
    return false;
  }
  return set_value(key, name, registry_type_dword, std::to_string(value), root);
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
