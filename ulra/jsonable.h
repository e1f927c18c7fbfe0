#pragma once
// Polymorphic base of objects with a JSON form (nlohmann::json).
//
// Only the forward declaration of the JSON type is included here, so the many
// headers that derive from this stay light; code that reads or writes values
// includes <nlohmann/json.hpp> itself (get_value is instantiated there).

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ulra/assert.h"

namespace ulra {

class jsonable {
 public:
  virtual ~jsonable() = default;
  virtual void from_json(const nlohmann::json& value) = 0;
  virtual void to_json(nlohmann::json& value) const = 0;

  // Reads member `key` of a JSON object as T: std::string, std::int32_t,
  // std::int64_t, or std::vector<U> of a default-constructible jsonable U.
  // Numbers accept integer, unsigned and floating values (a floating value is
  // truncated); std::int32_t also accepts a boolean. A missing key gives T's
  // default silently; any other failure (not an object, wrong type) is
  // reported through the assertion helper and also gives the default.
  template <class T, class Json = nlohmann::json>
  static T get_value(const Json& object, const std::string& key) {
    try {
      if (object.is_object() && object.find(key) == object.end()) return T{};
      const Json& v = object.at(key);
      return convert<T>(v);
    } catch (const std::exception& e) {
      const std::string message = "Exception caught while getting value for key '" + key + "' " + e.what();
      ULRA_ASSERT_MSG(false, message.c_str());
      return T{};
    }
  }

 protected:
  jsonable() = default;
  jsonable(const jsonable&) = default;
  jsonable& operator=(const jsonable&) = default;

 private:
  template <class T>
  struct is_vector : std::false_type {};
  template <class U>
  struct is_vector<std::vector<U>> : std::true_type {};

  template <class T, class Json>
  static T convert(const Json& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      return v.template get<std::string>();
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
      if (v.is_boolean() && std::is_same_v<T, std::int32_t>) return v.template get<bool>() ? 1 : 0;
      if (v.is_number_float()) {
        // Truncated; a value the type cannot hold (or NaN) is a failure, not
        // a conversion with undefined result.
        const double d = v.template get<double>();
        if (!(d > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
              d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
          throw std::out_of_range("number " + v.dump() + " out of range");
        return static_cast<T>(d);
      }
      if (v.is_number_unsigned()) return static_cast<T>(v.template get<std::uint64_t>());
      return v.template get<T>();  // throws a type error for anything else
    } else if constexpr (is_vector<T>::value) {
      using element = typename T::value_type;
      static_assert(std::is_base_of_v<jsonable, element>, "lists are read as lists of jsonable objects");
      if (!v.is_array()) throw std::runtime_error(std::string("type must be array, but is ") + v.type_name());
      T out;
      out.reserve(v.size());
      for (const auto& item : v) {
        element e;
        e.from_json(item);
        out.push_back(std::move(e));
      }
      return out;
    } else {
      static_assert(sizeof(T) == 0, "unsupported type for jsonable::get_value");
    }
  }
};

}  // namespace ulra
