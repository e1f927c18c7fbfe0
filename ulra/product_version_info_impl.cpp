#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "ulra/assert.h"
#include "ulra/product_version_info.h"
#include "ulra/string_utils.h"

namespace ulra {
namespace {

std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_m_build_text(const std::string& text) {
  static const std::regex m_build(R"(\d+M{1})");
  return std::regex_match(text, m_build);
}

product_version_info& application_version() {
  static product_version_info version;
  return version;
}

std::once_flag application_version_set;

// The C library's decimal conversion of the leading digits (0 when there are
// none), clamped to the 32-bit range instead of overflowing.
std::int32_t to_int(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// ----------------------------------------------------------------------------

void version_number::from_json(const nlohmann::json& value) {
  major = get_value<std::int32_t>(value, "major");
  minor = get_value<std::int32_t>(value, "minor");
  build = get_value<std::int32_t>(value, "build");
}

void version_number::to_json(nlohmann::json& value) const {
  value["major"] = major;
  value["minor"] = minor;
  value["build"] = build;
}

// ----------------------------------------------------------------------------

product_version_info::product_version_info(const std::string& name, version_number number, std::int32_t flag_bits,
                                           timing::date_time date, std::string info)
    : product_name(lowered(name)),
      flags(flag_bits),
      version(number),
      build_date(std::move(date)),
      build_info(std::move(info)) {}

std::string product_version_info::get_installer_file_name() const {
  std::string name = product_name;
  if (version.minor % 2 == 0) name += "_beta";
  name += "_installer_v_" + std::to_string(version.major) + "_" + std::to_string(version.minor) + "_" +
          std::to_string(version.build);
  if (flags & flag_m_build) name += "M";
  if (!build_info.empty()) name += "_" + build_info;
  name += (flags & flag_vask) ? "_vask" : "_show";
  name += ".exe";
  return name;
}

std::string product_version_info::get_installer_base_name() const {
  std::string name = get_installer_file_name();
  name.resize(name.size() - 4);  // ".exe"
  if (auto at = name.find("_installer"); at != std::string::npos) name.erase(at, 10);
  return name;
}

bool product_version_info::from_installer_name(const std::string& name) {
  static const std::regex whole(R"(.*_v_\d+_\d+_\d+.*)");
  static const std::regex version_part(R"(\d+_\d+_\d+M?)");
  static const std::regex label_part("^_(.*)_(vask|show)");
  if (name.size() > max_installer_name_length || !std::regex_match(name, whole)) return false;

  std::smatch match;
  if (!std::regex_search(name, match, version_part)) return false;
  const std::string version_text = match.str(0);
  const std::string prefix = match.prefix().str();
  const std::string suffix = match.suffix().str();

  std::int32_t new_flags = suffix.find("_vask") != std::string::npos ? flag_vask : 0;

  std::string label;
  std::smatch build_info_match;
  if (std::regex_search(suffix, build_info_match, label_part)) {
    if (ULRA_ASSERT(build_info_match.size() == 3)) label = build_info_match.str(1);
  }

  std::string new_name = prefix;
  for (const char* marker : {"_beta_installer_", "_installer_", "_beta_v_", "_v_"}) {
    if (auto at = prefix.find(marker); at != std::string::npos) {
      new_name = prefix.substr(0, at);
      break;
    }
  }

  const auto pieces = string_utils::split(version_text, '_');
  if (pieces.size() < 3) return false;
  version_number number(to_int(pieces[0]), to_int(pieces[1]), to_int(pieces[2]));
  if (is_m_build_text(pieces[2])) new_flags |= flag_m_build;

  *this = product_version_info(new_name, number, new_flags, timing::date_time(), label);
  return true;
}

bool product_version_info::is_same_product(const product_version_info& other) const {
  if (product_name != other.product_name) return false;
  if ((flags & flag_vask) != (other.flags & flag_vask)) return false;
  const bool release = (version.minor % 2 != 0) || (other.version.minor % 2 != 0);
  return !release || version.major == other.version.major;
}

bool product_version_info::operator<(const product_version_info& other) const {
  if (product_name != other.product_name) return product_name < other.product_name;
  if (version.major != other.version.major) return version.major < other.version.major;
  if (version.minor != other.version.minor) return version.minor < other.version.minor;
  if (version.build != other.version.build) return version.build < other.version.build;
  if (build_date != other.build_date && (build_date < other.build_date || other.build_date < build_date))
    return build_date < other.build_date;
  if ((flags & flag_m_build) != (other.flags & flag_m_build)) return (flags & flag_m_build) == 0;
  if ((flags & flag_vask) != (other.flags & flag_vask)) return (flags & flag_vask) == 0;
  return build_info < other.build_info;
}

bool product_version_info::is_newer_than(const product_version_info& other) const {
  return is_same_product(other) && other < *this;
}

void product_version_info::from_json(const nlohmann::json& value) {
  product_name = get_value<std::string>(value, "product_name");
  flags = get_value<std::int32_t>(value, "flags");
  version = version_number();
  if (value.is_object() && value.contains("version")) version.from_json(value["version"]);
  if (value.is_object() && value.contains("build_date")) build_date.from_json(value["build_date"]);
  if (value.is_object() && value.contains("build_info")) {
    // A value of another type is reported and the label kept.
    if (value["build_info"].is_string())
      build_info = value["build_info"].get<std::string>();
    else
      get_value<std::string>(value, "build_info");
  }
}

void product_version_info::to_json(nlohmann::json& value) const {
  value["product_name"] = product_name;
  value["flags"] = flags;
  version.to_json(value["version"]);
  if (build_date != timing::date_time::default_stamp()) build_date.to_json(value["build_date"]);
  if (!build_info.empty()) value["build_info"] = build_info;
}

// ----------------------------------------------------------------------------

void set_application_version(const std::string& product_name, std::int32_t major, std::int32_t minor,
                             const std::string& build, std::int32_t edition, const timing::date_time& build_date) {
  std::call_once(application_version_set, [&] {
    const bool m_build = is_m_build_text(build);
    const std::string digits = m_build ? build.substr(0, build.size() - 1) : build;
    std::int32_t flags = 0;
    if (edition == 128) flags |= product_version_info::flag_vask;
    if (m_build) flags |= product_version_info::flag_m_build;
    application_version() = product_version_info(product_name, version_number(major, minor, to_int(digits)), flags,
                                                 build_date, std::string());
  });
}

const product_version_info& get_application_version() {
  return application_version();
}

std::string get_application_name() {
  const std::string& name = application_version().product_name;
  ULRA_ASSERT_MSG(!name.empty(), "get_application_name( ) was called before the application version was set!");
  return name;
}

}  // namespace ulra
