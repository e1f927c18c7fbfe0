// The in-memory tag tree on arbitrary text: reading, lookups, extending a
// read tree with nodes of itself and of other trees, keeping a subtree after
// its tree, and writing. Nothing may crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "ulra/xml_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto root = ulra::xml_stream::from_text(text);
  std::string value;
  root->find_value("a", value);
  double d = 0;
  root->get_value("v", d);
  std::string word;
  root->get_value("w", word);
  const auto descendants = root->find_descendants("a");
  root->get_children("a");
  const std::string written = root->to_string();
  auto again = ulra::xml_stream::from_text(written);

  // Nodes of one tree hung under another node of the same tree, nodes of
  // another tree and a created node; then the trees dropped with a subtree
  // still held.
  ulra::xml_stream::pointer kept;
  const auto children = root->children();
  if (!children.empty()) {
    kept = children.back();
    if (children.size() > 1) kept->add_child(children.front());  // a sibling: never an ancestor
    kept->add_child(again);
    kept->add_child(ulra::xml_stream::create_element("n", 1.5));
  } else if (!descendants.empty()) {
    kept = descendants.front();
  }
  again.reset();
  root.reset();
  if (kept) kept->to_string();

  std::istringstream is(text);
  while (is.good()) {
    ulra::xml_stream embedded(is, true);
    embedded.children();
  }
  return 0;
}
