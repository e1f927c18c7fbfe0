#pragma once
// Base of objects saved in the tag format through their own write and read
// operations (`write_xml(std::ostream&) const`, `read_xml(std::istream&)`):
// it gives them the stream operators, so a container writes and reads them
// like any other value.
//
//   class settings : public ulra::serializable<settings> { ... };
//   out << settings_;   // settings_.write_xml(out)
//   in >> settings_;    // settings_.read_xml(in)

#include <istream>
#include <ostream>

namespace ulra {

template <class Derived>
class serializable {
 public:
  friend std::ostream& operator<<(std::ostream& out, const Derived& object) {
    object.write_xml(out);
    return out;
  }
  friend std::istream& operator>>(std::istream& in, Derived& object) {
    object.read_xml(in);
    return in;
  }

 protected:
  serializable() = default;
  ~serializable() = default;
};

}  // namespace ulra
