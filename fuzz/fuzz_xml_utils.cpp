// Tag-format readers on arbitrary text: the word readers, the line-block
// reader, the escaped-text reader and the handler-table reader. None may
// crash, hang or grow without bound, however malformed or cut the text is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ulra/string_utils.h"
#include "ulra/xml_reader.h"
#include "ulra/xml_utils.h"

namespace xu = ulra::xml_utils;

namespace {

struct item {
  int id = 0;
  double gain = 0;
  std::string name;
  std::vector<item> children;
};

// A loader in the style of the newer savers: nested items holding items.
void register_item(xu::xml_reader& reader, item& target) {
  reader.add_handler("id", [&reader, &target] { reader.read(target.id); });
  reader.add_handler("gain", [&reader, &target] { reader.read(target.gain); });
  reader.add_handler("name", [&reader, &target] { reader.read_text(target.name); });
  reader.add_handler("item", [&reader, &target] {
    target.children.emplace_back();
    register_item(reader, target.children.back());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  {  // handler table
    std::istringstream is(text);
    item root;
    xu::xml_reader reader(is);
    reader.read_element("item", [&] { register_item(reader, root); });
    register_item(reader, root);
    reader.process();
    while (reader.read_element("item", [&] { register_item(reader, root); })) {
    }
  }
  {  // word loop
    std::istringstream is(text);
    int id = 0;
    double gain = 0;
    std::string name;
    xu::tracked_value<double> level;
    xu::element_reader inner("inner");
    inner.bind("id", id);
    xu::element_reader outer("item");
    outer.bind("id", id).bind("gain", gain).bind("name", name).bind("level", level);
    outer.on_element("inner", [&inner](std::istream& s) { inner.read(s); });
    for (int i = 0; i < 4 && outer.read(is); ++i) {
    }
  }
  {  // value and block readers
    std::istringstream is(text);
    double d = 0;
    std::string word;
    xu::read_value(is, "v", d);
    xu::read_value(is, "w", word);
    xu::read_until_close_tag(is, "</b>");
  }
  {  // escaped text round trip
    std::istringstream escaped(xu::escape_text(text));
    if (xu::unescape_text(escaped) != text) __builtin_trap();
    std::istringstream raw(text);
    while (raw.good()) {
      xu::unescape_text(raw);
      raw.get();
    }
  }
  return 0;
}
