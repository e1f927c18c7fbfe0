#pragma once
// Numbered image sequences on disk: one folder holding frames named base name
// + zero-padded frame number + extension (shot_0001.png ... shot_0250.png).
//
// `sequence_info` is a value type: the record the media library keeps per
// sequence, with frame naming, comparison, validation and its tag-format
// element `sequence_info`. The free functions detect sequences among file
// paths and in folders and merge records of one sequence.
//
// Detection looks only at image files (extension classes 13 to 17 of the
// media library's table); frame numbers are decimal digit runs at the end of
// a file's stem, at most 18 digits (longer runs take no part). Names and
// folders are compared byte-wise and case-sensitively; extensions keep the
// case found on disk.
//
// Thread safety: no shared state; any thread.

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

namespace ulra::system {

class sequence_info {
 public:
  static constexpr std::uint64_t no_start = std::numeric_limits<std::uint64_t>::max();
  // The widest frame number a record may ask for; a stored record asking for
  // more is read as invalid.
  static constexpr std::uint64_t max_digits = 20;

  sequence_info() = default;
  sequence_info(std::string directory, std::string base_name, std::string extension, std::uint64_t length,
                std::uint64_t start, std::uint64_t num_digits);

  // The frame's file name (index 0 is the first frame); empty when invalid.
  std::string get_file_name(std::uint64_t index) const;
  // The frame's path in the directory; empty when invalid.
  std::string get_file_path(std::uint64_t index) const;
  // The name the media library handles the whole sequence under:
  // `sequence_name_` + ".seq".
  std::string get_name() const;
  // The base validity, and with `check_files` every frame must exist as a
  // file. Stores and returns the result.
  bool validate(bool check_files);

  bool operator==(const sequence_info& other) const;
  bool operator<(const sequence_info& other) const;
  // Same folder, names, digit count and extension; start and length may
  // differ.
  bool is_same_sequence(const sequence_info& other) const;

  // The element `sequence_info` of the tag format.
  void write(std::ostream& os) const;
  // When the next element is not `sequence_info` the position is restored
  // and nothing is read (false).
  bool read(std::istream& is);

  std::uint64_t get_sequence_length() const { return sequence_length_; }
  std::uint64_t get_sequence_start() const { return sequence_start_; }
  std::uint64_t get_num_digits() const { return num_digits_; }
  const std::string& get_directory() const { return directory_; }
  const std::string& get_base_name() const { return base_name_; }
  const std::string& get_sequence_name() const { return sequence_name_; }
  const std::string& get_extension() const { return extension_; }
  bool is_valid() const { return valid_; }

 private:
  bool base_validity() const;

  std::uint64_t sequence_length_ = 0;
  std::uint64_t sequence_start_ = no_start;
  std::uint64_t num_digits_ = 4;
  std::string directory_;
  std::string base_name_;
  std::string sequence_name_;
  std::string extension_;
  bool valid_ = false;
};

std::ostream& operator<<(std::ostream& os, const sequence_info& info);

// Sequences (of two frames or more) among full file paths, ordered by folder,
// extension, base name and frame. On return `paths` holds the paths that are
// no frame of a record, in ascending order.
std::vector<sequence_info> find_sequences(std::vector<std::string>& paths);
// Sequences among the plain files of one folder; empty for a missing folder.
std::vector<sequence_info> find_sequences_in_folder(const std::string& folder);
// Records of one sequence combined into one covering their whole span.
std::vector<sequence_info> merge_sequences(const std::vector<sequence_info>& records);

}  // namespace ulra::system
