#pragma once
// Drives, volumes, well-known folders and the current directory.
//
// On this platform a "drive" is a mounted file system: the mount points come
// from /proc/self/mountinfo, volume labels from /dev/disk/by-label, the
// desktop and Downloads folders from the XDG user folders
// ($XDG_CONFIG_HOME/user-dirs.dirs). Saved paths from Windows systems still
// carry drive letters; `get_drive` keeps answering those by their text.
//
// The transfer-rate sampler reads the block device's counters
// (/sys/dev/block/<major>:<minor>/stat) of the file system that holds the
// given path; a path on a file system without a block device (tmpfs, overlay)
// reports the failure, at most once a second per kind of message.
//
// Nothing throws. The current-directory functions act on the process-wide
// current directory, which any thread may change. The sampler keeps one
// process-wide table under its own lock.

#include <string>
#include <vector>

namespace ulra::system {

// Megabytes (10^6 bytes) read plus written per second on the device holding
// `drive` (a mount point or any path on it) since the previous sample of the
// same text; 0 on failure, for the first sample and when no time has passed
// (the older sample is then kept).
double get_disk_transfer_rate_mbps(const std::string& drive);

// Mount points of the file systems that hold files: block devices, network
// file systems and the root, in mount order.
std::vector<std::string> get_logical_drives();

// A path with a drive letter: the text up to and including its first colon.
// An absolute path without one: the mount point of the file system holding
// it. "" otherwise (relative and UNC paths).
std::string get_drive(const std::string& path);
// `get_drive` of the current directory.
std::string get_current_drive();

// The label of the volume holding an existing folder; "" when the folder is
// missing or its volume has no label.
std::string get_volume_name(const std::string& path);

// Windows network shares have no counterpart here: always false.
bool server_has_shares(const std::string& path);

std::string get_current_directory();
bool set_current_directory(const std::string& path);
bool directory_exists(const std::string& path);

// The path with the current directory (compared without ASCII case) and the
// separator after it removed; unchanged when the path is not longer than the
// current directory or does not contain it.
std::string make_relative_to_current_directory(const std::string& path);

// The user's desktop and Downloads folders (XDG user folders, falling back
// to $HOME/Desktop and $HOME/Downloads); "" when there is no home folder.
std::string get_desktop_folder();
std::string get_downloads_folder();

// The variable's value; "" when it is not set.
std::string get_environment_variable(const std::string& name);

}  // namespace ulra::system
