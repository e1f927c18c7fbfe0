#pragma once
// Per-machine paths of the product family's applications, kept in the
// registry stores under one key per application: the current project and the
// folder that holds the projects. The application shell reads them at
// start-up; the product model writes them when the operator opens or creates
// a project.
//
// Values are written to the user's store and to the system's; reads take the
// user's value, else the system's. A missing value reads as an empty text
// with an ERROR record; write failures are silent (a user without rights on
// the system store still has the user value).
//
// Thread safety: no state of its own; the registry functions are
// thread-safe.

#include <string>

namespace ulra {

inline constexpr const char* registry_value_current_project = "CurrentProject";
inline constexpr const char* registry_value_projects_dir = "ProjectsDir";
inline constexpr const char* registry_value_install_dir = "InstallDir";
inline constexpr const char* registry_value_uninstall_path = "UninstallPath";
inline constexpr const char* registry_root_key = "Software\\OSK\\software";

// "Software\OSK\software\<name>": the name lowered with spaces as "_", or,
// for a name containing "network assistant" (any case), the name unchanged.
std::string get_application_registry_key(const std::string& application_name);

std::string get_current_project(const std::string& application_name);
void set_current_project(const std::string& application_name, const std::string& path);
std::string get_projects_root(const std::string& application_name);
void set_projects_root(const std::string& application_name, const std::string& path);

}  // namespace ulra
