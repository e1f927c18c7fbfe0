#include "ulra/system/project_folder_registry.h"

#include <cctype>

#include "ulra/log_stream.h"
#include "ulra/system/registry.h"

namespace ulra {
namespace {

std::string read_value(const std::string& application_name, const char* value_name, const char* failure) {
  std::string value;
  system::get_registry_value(get_application_registry_key(application_name), value_name, value, system::hkcu_else_hklm);
  if (value.empty()) log_error << failure << application_name;
  return value;
}

void write_value(const std::string& application_name, const char* value_name, const std::string& value) {
  const std::string key = get_application_registry_key(application_name);
  for (auto root : {system::hkcu, system::hklm}) {
    if (system::create_registry_key(key, root)) system::set_registry_value(key, value_name, value, root);
  }
}

}  // namespace

std::string get_application_registry_key(const std::string& application_name) {
  std::string lowered = application_name;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string name;
  if (lowered.find("network assistant") != std::string::npos) {
    name = application_name;
  } else {
    name = lowered;
    for (char& c : name)
      if (c == ' ') c = '_';
  }
  std::string root = registry_root_key;
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root + "\\" + name;
}

std::string get_current_project(const std::string& application_name) {
  return read_value(application_name, registry_value_current_project, "Failed to retrieve current project for ");
}

void set_current_project(const std::string& application_name, const std::string& path) {
  write_value(application_name, registry_value_current_project, path);
}

std::string get_projects_root(const std::string& application_name) {
  return read_value(application_name, registry_value_projects_dir, "Failed to retrieve projects root for ");
}

void set_projects_root(const std::string& application_name, const std::string& path) {
  write_value(application_name, registry_value_projects_dir, path);
}

}  // namespace ulra
