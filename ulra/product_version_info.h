#pragma once
// Description of one build of a product: name, version number, build flags,
// build date and an optional build label. The process keeps one such record,
// the application version, set once by the entry function before anything
// else. Records convert to and from installer file names, which is how two
// builds are compared (`is_newer_than`), and to and from JSON.
//
// Thread contract: `set_application_version` runs once at start-up; the
// application version is read-only afterwards and may be read from any
// thread. Records themselves are plain values.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ulra/jsonable.h"
#include "ulra/timing/date_time.h"

namespace ulra {

class version_number : public jsonable {
 public:
  version_number() = default;
  version_number(std::int32_t major_number, std::int32_t minor_number, std::int32_t build_number)
      : major(major_number), minor(minor_number), build(build_number) {}

  void from_json(const nlohmann::json& value) override;
  void to_json(nlohmann::json& value) const override;

  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

class product_version_info : public jsonable {
 public:
  static constexpr std::int32_t flag_vask = 1;     // vask edition (edition code 128)
  static constexpr std::int32_t flag_m_build = 2;  // build text ended in "M"

  product_version_info() = default;
  // The name is stored in lower case.
  product_version_info(const std::string& name, version_number version, std::int32_t flags,
                       timing::date_time build_date, std::string build_info);

  // "<name>[_beta]_installer_v_<major>_<minor>_<build>[M][_<label>]_vask|_show.exe";
  // "_beta" for an even minor number.
  std::string get_installer_file_name() const;
  // The file name without extension and without its first "_installer".
  std::string get_installer_base_name() const;
  // Fills the record from an installer base name or file name. False, and
  // the record unchanged, when the text has no "_v_<n>_<n>_<n>" part or is
  // longer than `max_installer_name_length` (no file name is; the pattern
  // matching would exhaust the stack on a text of a few hundred thousand
  // characters). The build date is not carried by the name and becomes the
  // default.
  bool from_installer_name(const std::string& name);
  static constexpr std::size_t max_installer_name_length = 4096;

  // Same product line: same name and edition, and, when either minor number
  // is odd (a release), the same major number.
  bool is_same_product(const product_version_info& other) const;
  // Strict order of builds: name, major, minor, build, date, M flag, vask
  // flag, label.
  bool operator<(const product_version_info& other) const;
  bool is_newer_than(const product_version_info& other) const;

  // Keys "product_name", "flags", "version" {"major","minor","build"},
  // "build_date" and "build_info" (the last two only when set). Names are
  // kept as their bytes (UTF-8 on this platform); the name read from JSON is
  // stored as read, not lowered.
  void from_json(const nlohmann::json& value) override;
  void to_json(nlohmann::json& value) const override;

  std::string product_name;
  std::int32_t flags = 0;
  version_number version;
  timing::date_time build_date;
  std::string build_info;
};

// Sets the application version the first time it is called; later calls do
// nothing. A build text of digits followed by one "M" marks an M build.
// Edition code 128 marks the vask edition.
void set_application_version(const std::string& product_name, std::int32_t major, std::int32_t minor,
                             const std::string& build, std::int32_t edition, const timing::date_time& build_date);
const product_version_info& get_application_version();
// The application version's product name; reported (and empty) before the
// version is set.
std::string get_application_name();

}  // namespace ulra
