#pragma once
// Numeric parameter kinds: an integer, a float and vectors of two, three and
// four floats. Each keeps its value with a default and an editing range; the
// parameters store what they are given and never clamp — editors and owners
// decide about ranges.
//
// Saved form (after the "<base>" element): "<value>" with every component of
// the value, then the defaults, the minima and the maxima, separated by one
// space. Floats are written in their shortest round-trip text; a value
// component that is not finite is saved as its default. Reading accepts the
// older six-digit texts too. A value component read back as non-finite
// becomes its default and is reported; a non-finite default or bound, or an
// integer beyond 32 bits, is reported and the held field kept (integers are
// clamped to the 32-bit range). A "<value>" element cut short changes nothing.

#include <array>
#include <cstdint>
#include <string>

#include "ulra/auto_parameter.h"

namespace ulra {

class auto_parameter_int : public auto_parameter {
 public:
  auto_parameter_int() = default;
  auto_parameter_int(std::string name, std::int32_t id, std::int32_t value, std::int32_t min_value,
                     std::int32_t max_value);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  std::int32_t value = 0;
  std::int32_t default_value = 0;
  std::int32_t min_value = 0;
  std::int32_t max_value = 100;
};

class auto_parameter_float : public auto_parameter {
 public:
  auto_parameter_float() = default;
  auto_parameter_float(std::string name, std::int32_t id, float value, float min_value, float max_value,
                       std::int32_t precision = 2, std::int32_t edit_precision = -1);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  // Six significant digits, non-finite values as the stream writes them.
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  float value = 0.0f;
  float default_value = 0.0f;
  float min_value = 0.0f;
  float max_value = 1.0f;
  // Decimals of the editor slider and of typed entry (-1: the editor's own);
  // not saved.
  std::int32_t precision = 2;
  std::int32_t edit_precision = -1;
};

namespace detail {

// The shared body of the float vector kinds; `Kind` supplies the type name
// and the visitor overload.
template <std::size_t N>
class float_vector_parameter : public auto_parameter {
 public:
  using floats = std::array<float, N>;

  std::int32_t get_id_count() const override { return static_cast<std::int32_t>(N); }
  // Components separated by one space; a non-finite component shows as 0.
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  floats value{};
  floats default_value{};
  floats min_value{};
  floats max_value = filled(1.0f);
  std::array<std::string, N> labels;  // not saved

 protected:
  float_vector_parameter() = default;
  float_vector_parameter(std::string name, std::int32_t id, const floats& v, const floats& lo, const floats& hi,
                         std::array<std::string, N> label_texts);

 private:
  static constexpr floats filled(float f) {
    floats a{};
    a.fill(f);
    return a;
  }
};

}  // namespace detail

class auto_parameter_float2 : public detail::float_vector_parameter<2> {
 public:
  auto_parameter_float2() = default;
  auto_parameter_float2(std::string name, std::int32_t id, float x, float y, float min_x, float min_y, float max_x,
                        float max_y, std::string label_x = {}, std::string label_y = {});
  static const std::string& get_type_name();
  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
};

class auto_parameter_float3 : public detail::float_vector_parameter<3> {
 public:
  auto_parameter_float3() = default;
  auto_parameter_float3(std::string name, std::int32_t id, float x, float y, float z, float min_x, float min_y,
                        float min_z, float max_x, float max_y, float max_z, std::string label_x = {},
                        std::string label_y = {}, std::string label_z = {});
  static const std::string& get_type_name();
  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
};

// Not in the type registry: only code that knows the kind makes one.
class auto_parameter_float4 : public detail::float_vector_parameter<4> {
 public:
  auto_parameter_float4() = default;
  auto_parameter_float4(std::string name, std::int32_t id, const floats& value, const floats& min_value,
                        const floats& max_value, std::array<std::string, 4> label_texts = {});
  static const std::string& get_type_name();
  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
};

extern template class detail::float_vector_parameter<2>;
extern template class detail::float_vector_parameter<3>;
extern template class detail::float_vector_parameter<4>;

}  // namespace ulra
