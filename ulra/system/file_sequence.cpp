#include "ulra/system/file_sequence.h"

#include <sys/stat.h>

#include <algorithm>
#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "ulra/assert.h"
#include "ulra/string_utils.h"
#include "ulra/system/file_structure.h"
#include "ulra/system/media_extension.h"
#include "ulra/xml_utils.h"

namespace ulra::system {
namespace {

std::string derive_sequence_name(const std::string& base_name) {
  if (base_name.empty()) return base_name;
  const char last = base_name.back();
  return last == '.' || last == '-' || last == '_' ? base_name.substr(0, base_name.size() - 1) : base_name;
}

bool is_plain_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

struct frame_entry {
  std::uint64_t number;
  std::uint64_t digits;
};

// Frame runs longer than this do not fit 64 bits.
constexpr std::size_t max_frame_digits = 18;

}  // namespace

sequence_info::sequence_info(std::string directory, std::string base_name, std::string extension,
                             std::uint64_t length, std::uint64_t start, std::uint64_t num_digits)
    : sequence_length_(length),
      sequence_start_(start),
      num_digits_(num_digits),
      directory_(std::move(directory)),
      base_name_(std::move(base_name)),
      sequence_name_(derive_sequence_name(base_name_)),
      extension_(std::move(extension)) {
  valid_ = base_validity();
}

bool sequence_info::base_validity() const {
  return !directory_.empty() && !base_name_.empty() && !extension_.empty() && sequence_length_ != 0 &&
         sequence_start_ != no_start && num_digits_ <= max_digits;
}

std::string sequence_info::get_file_name(std::uint64_t index) const {
  if (!valid_) return std::string();
  std::string number = std::to_string(sequence_start_ + index);
  if (number.size() < num_digits_) number.insert(0, num_digits_ - number.size(), '0');
  return base_name_ + number + extension_;
}

std::string sequence_info::get_file_path(std::uint64_t index) const {
  if (!valid_) return std::string();
  return string_utils::join_path(directory_, get_file_name(index));
}

std::string sequence_info::get_name() const {
  return sequence_name_ + ".seq";
}

bool sequence_info::validate(bool check_files) {
  bool result = base_validity();
  valid_ = result;  // frame paths are named only for a valid record
  if (check_files && sequence_length_ != 0) {
    for (std::uint64_t i = 0; result && i < sequence_length_; ++i) result = is_plain_file(get_file_path(i));
  }
  valid_ = result;
  return result;
}

bool sequence_info::operator==(const sequence_info& o) const {
  return get_name() == o.get_name() && num_digits_ == o.num_digits_ && directory_ == o.directory_ &&
         extension_ == o.extension_ && sequence_start_ == o.sequence_start_ &&
         sequence_start_ + sequence_length_ == o.sequence_start_ + o.sequence_length_;
}

bool sequence_info::operator<(const sequence_info& o) const {
  const std::string name = get_name(), other_name = o.get_name();
  if (name != other_name) return name < other_name;
  if (num_digits_ != o.num_digits_) return num_digits_ < o.num_digits_;
  if (sequence_start_ != o.sequence_start_) return sequence_start_ < o.sequence_start_;
  const std::uint64_t end = sequence_start_ + sequence_length_, other_end = o.sequence_start_ + o.sequence_length_;
  if (end != other_end) return end < other_end;
  if (extension_ != o.extension_) return extension_ < o.extension_;
  return directory_ < o.directory_;
}

bool sequence_info::is_same_sequence(const sequence_info& o) const {
  if (*this == o) return true;
  return num_digits_ == o.num_digits_ && directory_ == o.directory_ && base_name_ == o.base_name_ &&
         get_name() == o.get_name() && extension_ == o.extension_;
}

void sequence_info::write(std::ostream& os) const {
  os << "<sequence_info>\n";
  xml_utils::xml_writer w(os);
  w.write("sequence_length_", sequence_length_)
      .write("sequence_start_", sequence_start_)
      .write("num_digits_", num_digits_)
      .write("directory_", directory_)
      .write("base_name_", base_name_)
      .write("sequence_name_", sequence_name_)
      .write("extension_", extension_);
  os << "</sequence_info>\n";
}

bool sequence_info::read(std::istream& is) {
  // Texts are read up to their closing tag, so folders and names with
  // spaces come back whole.
  auto text = [](std::string& target, const char* tag) {
    const std::string close = xml_utils::get_close_tag(tag);
    return [&target, close](std::istream& in) {
      xml_utils::unescape_text(in, target);
      xml_utils::element_reader::check_token(in, close);
    };
  };
  xml_utils::element_reader reader("sequence_info");
  reader.bind("sequence_length_", sequence_length_)
      .bind("sequence_start_", sequence_start_)
      .bind("num_digits_", num_digits_)
      .on_value("directory_", text(directory_, "directory_"))
      .on_value("base_name_", text(base_name_, "base_name_"))
      .on_value("sequence_name_", text(sequence_name_, "sequence_name_"))
      .on_value("extension_", text(extension_, "extension_"));
  if (!reader.read(is)) return false;
  valid_ = base_validity();
  return true;
}

std::ostream& operator<<(std::ostream& os, const sequence_info& info) {
  info.write(os);
  return os;
}

std::vector<sequence_info> find_sequences(std::vector<std::string>& paths) {
  std::vector<sequence_info> result;
  if (paths.empty()) return result;
  std::set<std::string> all_paths;
  std::set<std::string> folders;
  std::multimap<std::string, std::string> names;
  std::map<std::string, char> separators;  // as the input writes it, to find the frames' paths
  for (const std::string& path : paths) {
    const std::size_t at = string_utils::find_last_separator(path);
    const std::string folder = at == std::string::npos ? std::string() : path.substr(0, at);
    const std::string name = at == std::string::npos ? path : path.substr(at + 1);
    all_paths.insert(path);
    folders.insert(folder);
    names.emplace(folder, name);
    if (at != std::string::npos) separators.emplace(folder, path[at]);
  }
  for (const std::string& folder : folders) {
    // Stems of the image files, grouped by extension as written.
    std::map<std::string, std::vector<std::string>> groups;
    const auto range = names.equal_range(folder);
    for (auto it = range.first; it != range.second; ++it) {
      const std::string extension = string_utils::get_extension(it->second);
      if (!media::is_image_class(media::extension_class(extension))) continue;
      groups[extension].push_back(string_utils::remove_extension(it->second));
    }
    const std::size_t found_before = result.size();
    for (const auto& [extension, stems] : groups) {
      std::multimap<std::string, frame_entry> entries;
      for (const std::string& stem : stems) {
        std::size_t digits_at = stem.size();
        while (digits_at > 0 && stem[digits_at - 1] >= '0' && stem[digits_at - 1] <= '9') --digits_at;
        const std::size_t digits = stem.size() - digits_at;
        if (digits == 0 || digits_at == 0 || digits > max_frame_digits) continue;
        entries.emplace(stem.substr(0, digits_at), frame_entry{std::stoull(stem.substr(digits_at)), digits});
      }
      while (!entries.empty()) {
        const std::string base = entries.begin()->first;
        const std::uint64_t digits = entries.begin()->second.digits;
        std::vector<std::uint64_t> pool;
        auto [first, last] = entries.equal_range(base);
        for (auto it = first; it != last;) {
          if (it->second.digits == digits) {
            pool.push_back(it->second.number);
            it = entries.erase(it);
          } else {
            ++it;
          }
        }
        std::sort(pool.begin(), pool.end());
        for (std::size_t i = 0; i < pool.size();) {
          const std::uint64_t start = pool[i];
          std::size_t j = i + 1;
          while (j < pool.size() && pool[j] == pool[j - 1] + 1) ++j;
          const std::uint64_t length = j - i;
          if (length > 1) result.emplace_back(folder, base, extension, length, start, digits);
          i = j;
        }
      }
    }
    // Only the frames themselves leave the list: a file that merely sorts
    // between two frames (shot_0015.png between shot_001.png and
    // shot_002.png, a sidecar shot_001.png.xmp) stays a leftover.
    const auto sep = separators.find(folder);
    const std::string prefix = sep == separators.end() ? std::string() : folder + sep->second;
    for (std::size_t r = found_before; r < result.size(); ++r) {
      for (std::uint64_t i = 0; i < result[r].get_sequence_length(); ++i)
        all_paths.erase(prefix + result[r].get_file_name(i));
    }
  }
  paths.assign(all_paths.begin(), all_paths.end());
  return result;
}

std::vector<sequence_info> find_sequences_in_folder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  auto node = std::make_shared<file_structure>();
  file_structure::list_folder(node, folder, 1, kind_files, false, false);
  const auto sub_folders = node->get_sub_folders();
  ULRA_ASSERT(sub_folders.empty());
  for (const auto& sub : sub_folders) node->remove_child(sub);
  if (node->num_children() == 0) return {};
  std::vector<std::string> paths;
  for (const auto& child : node->get_children()) paths.push_back(child->get_full_path());
  return find_sequences(paths);
}

std::vector<sequence_info> merge_sequences(const std::vector<sequence_info>& records) {
  if (records.size() <= 1) return records;
  std::list<sequence_info> work(records.begin(), records.end());
  std::vector<sequence_info> result;
  while (!work.empty()) {
    sequence_info current = work.front();
    work.pop_front();
    for (auto it = work.begin(); it != work.end();) {
      if (!it->is_same_sequence(current)) {
        ++it;
        continue;
      }
      const std::uint64_t start = std::min(current.get_sequence_start(), it->get_sequence_start());
      const std::uint64_t end =
          std::max(current.get_sequence_start() + current.get_sequence_length(),
                   it->get_sequence_start() + it->get_sequence_length());
      current = sequence_info(current.get_directory(), current.get_base_name(), current.get_extension(), end - start,
                              start, current.get_num_digits());
      it = work.erase(it);
    }
    result.push_back(current);
  }
  return result;
}

}  // namespace ulra::system
