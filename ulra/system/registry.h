#pragma once
// Named settings values in keys, kept in small tag-format files.
//
//   ulra::system::create_registry_key("Software\\OSK\\software", ulra::system::hkcu);
//   ulra::system::set_registry_value("Software\\OSK\\software", "ProjectsDir", path, ulra::system::hkcu);
//   std::string dir;
//   if (ulra::system::get_registry_value("Software\\OSK\\software", "ProjectsDir", dir,
//                                        ulra::system::hkcu_else_hklm)) ...
//
// Two stores stand for the two hives: the user's ($XDG_CONFIG_HOME/kaveli/,
// or ~/.config/kaveli/, file "registry.dat") and the system's (a configurable
// folder, /etc/kaveli/ by default). Key paths are matched without regard to
// letter case, as the hives did; value names must match exactly. Texts have
// no length limit. Integers are signed 32-bit; reading an integer value as a
// text gives its four little-endian bytes, as the hives gave them.
//
// Every write saves the whole file safely (safe_save.h), so a crash never
// leaves a half-written store. Every call reads the file again
// (settings_file.h): a store that exists but cannot be read (a folder, a
// FIFO, no permission, too large) or is damaged is reported, once per
// episode, and its readable keys are used (none for an unreadable one). It is
// never written over: the next write saves the keys read plus the change and
// keeps the old file as "registry.dat.bad". Format: registry_store.h.
//
// Thread safety: all functions may be called from any thread; a process-wide
// lock orders the reads and writes of the stores.

#include <cstdint>
#include <string>

namespace ulra::system {

enum registry_root : int {
  hklm = 0,            // the system store
  hkcu = 1,            // the user's store
  hkcu_else_hklm = 2,  // reads only: the user's value, else the system's
};

// True when the key exists afterwards (created when missing).
bool create_registry_key(const std::string& key, registry_root root);

// Writes into an existing key; a missing key is not created (false, no
// report).
bool set_registry_value(const std::string& key, const std::string& name, const std::string& value, registry_root root);
bool set_registry_value(const std::string& key, const std::string& name, std::int32_t value, registry_root root);

// True when found; the output is left unchanged otherwise. An integer read
// from a text value takes its first four bytes; a value of fewer than four
// bytes is not an integer (false).
bool get_registry_value(const std::string& key, const std::string& name, std::string& value, registry_root root);
bool get_registry_value(const std::string& key, const std::string& name, std::int32_t& value, registry_root root);

// The folder of a store (`hklm` or `hkcu`); an empty folder restores the
// default. The product's settings set the system folder at start-up; tests
// point both at temporary folders.
void set_registry_folder(registry_root root, const std::string& folder);
std::string get_registry_folder(registry_root root);
// The store file: the folder + "/registry.dat".
std::string get_registry_file(registry_root root);

}  // namespace ulra::system
