#pragma once
// In-memory tree of the tag format. Reads a whole element, with everything
// nested in it, from a text stream line by line; lets the caller look values
// up by tag; writes the tree back as tag-format text, every tag on a line of
// its own.
//
// The text seen here is plain: a tag is a name between "<" and ">", an
// element ends with "</name>", a value is the text between them. Attributes
// of an opening tag (name="value") are accepted and become child nodes, in
// their order, ahead of the nested elements; they are written back as nested
// elements. No entity or escape is decoded or produced.
//
// Reading is tolerant: each failed expectation is one ULRA_ASSERT report and
// reading goes on; nothing is thrown.
//
// Ownership and memory: nodes are handed out through shared pointers; a
// parent owns its children, whoever holds the root owns the tree, and a node
// has no link to its parent. The nodes and texts of a tree read from a stream
// are made in one arena that belongs to the tree, and every pointer to one of
// its nodes shares the tree's one count: a subtree kept after its tree is
// dropped keeps the whole arena alive (a weak pointer to the root expires only
// when the last node of the tree goes), and then the arena's blocks are freed
// at once, without visiting the nodes. Nodes made by the creation functions
// are single heap objects. A read tree that holds (through `add_child`) a node
// of another read tree keeps that whole tree alive; two read trees that hold
// nodes of each other are never freed, as with a cycle of shared pointers.
//
// Threads: a node is used by one thread at a time. Different nodes of one
// tree may be used, extended and dropped on different threads at the same
// time (a subtree handed to another thread while the tree it came from is
// used or dropped on the first); the last owner frees the tree's memory,
// whichever thread it is on. Destruction never recurses, however deep the
// tree.

#include <concepts>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ulra {

class xml_stream {
 public:
  using pointer = std::shared_ptr<xml_stream>;

  // Line kinds of `line_kind` and `parse_tag`.
  static constexpr int no_tag = -1;
  static constexpr int opening_tag = 0;
  static constexpr int closing_tag = 1;
  static constexpr int self_closing_tag = 2;
  static constexpr int declaration_tag = 3;

  // A node with that tag; an empty tag is reported (the node is still made).
  explicit xml_stream(std::string tag);
  // Reads one tree; the node is its root. With `embedded` the stream is left
  // at the line after the root's closing tag; otherwise the word after it is
  // read as the footer.
  xml_stream(std::istream& is, bool embedded);
  ~xml_stream();

  xml_stream(const xml_stream&) = delete;
  xml_stream& operator=(const xml_stream&) = delete;

  static pointer create(std::istream& is, bool embedded);
  static pointer from_text(std::string_view text);

  // A leaf node. Text is copied unchanged; numbers are written with the
  // stream's default insertion for integers, as the shortest round-trip text
  // for floating point, and bools as "0" or "1".
  static pointer create_element(std::string tag, std::string value);
  static pointer create_element(std::string tag, const char* value) {
    return create_element(std::move(tag), std::string(value));
  }
  template <class T>
  requires std::is_arithmetic_v<T>
  static pointer create_element(std::string tag, T value) {
    return create_element(std::move(tag), format_value(value));
  }

  // "<tag>\n" value "\n</tag>\n", numbers formatted as in `create_element`.
  static std::string make_element_text(std::string_view tag, std::string_view value);
  template <class T>
  requires std::is_arithmetic_v<T>
  static std::string make_element_text(std::string_view tag, T value) {
    return make_element_text(tag, std::string_view(format_value(value)));
  }

  // A null pointer is ignored; otherwise the node stops being a root and is
  // appended to the children.
  void add_child(pointer child);

  // The texts are views into the node's own memory: valid as long as the
  // caller holds a pointer to the node (or to any node of its tree).
  std::string_view get_tag() const { return tag_; }
  std::string_view value() const { return value_; }
  // The children in order, each as an owning pointer.
  std::vector<pointer> children() const;
  bool is_root() const { return is_root_; }
  // Text found ahead of the root's tag, and the word read after its closing
  // tag; only a root read from a stream has them.
  std::string_view header() const;
  std::string_view footer() const;

  // The node and its subtree as text.
  std::string to_string() const;

  // The value of the first node with that tag: the node itself, then its
  // subtree depth-first, children in order. False (output untouched) when
  // there is none.
  bool find_value(std::string_view tag, std::string& value) const;

  // `find_value` and a typed read of the text found (standard extraction:
  // bools are 0 and 1, a text is its first word, a number that does not parse
  // is 0). True when the tag was found.
  template <class T>
  bool get_value(std::string_view tag, T& value) const {
    const xml_stream* node = find_node(tag);
    if (!node) return false;
    read_typed(node->value_, value);
    return true;
  }
  // Typed read of the node's own value; false when it is empty.
  template <class T>
  bool get_value(T& value) const {
    if (value_.empty()) return false;
    read_typed(value_, value);
    return true;
  }

  // First direct child with that tag, or null.
  pointer get_child(std::string_view tag) const;
  // All direct children with that tag, in order.
  std::vector<pointer> get_children(std::string_view tag) const;
  // All nodes below this one (itself excluded) with that tag, in pre-order.
  std::vector<pointer> find_descendants(std::string_view tag) const;

  // Reading routines (public so their rules can be checked on their own).
  static int line_kind(std::string_view line);
  // Reads the first tag of `line` into this node (tag and attributes),
  // removes it from the line and returns its kind; -1 leaves both unchanged.
  int parse_tag(std::string_view& line);
  void parse_attributes(std::string_view text);

 private:
  static std::string format_value(bool value) { return value ? "1" : "0"; }
  static std::string format_value(float value);
  static std::string format_value(double value);
  static std::string format_value(long double value) { return format_value(static_cast<double>(value)); }
  template <class T>
  requires std::is_integral_v<T>
  static std::string format_value(T value) {
    if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
      return std::to_string(static_cast<int>(value));
    else
      return std::to_string(value);
  }

  static void read_typed(std::string_view text, float& value);
  static void read_typed(std::string_view text, double& value);
  static void read_typed(std::string_view text, int& value);
  static void read_typed(std::string_view text, unsigned& value);
  static void read_typed(std::string_view text, long& value);
  static void read_typed(std::string_view text, unsigned long& value);
  static void read_typed(std::string_view text, long long& value);
  static void read_typed(std::string_view text, unsigned long long& value);
  static void read_typed(std::string_view text, bool& value);
  static void read_typed(std::string_view text, char& value);
  static void read_typed(std::string_view text, std::string& value);

  struct tree;    // the arena and shared count of a tree read from a stream
  struct extra;   // texts and children a node got after it was made
  struct reader;  // state of one reading

  // A node made in `t`'s arena.
  explicit xml_stream(tree& t);

  const xml_stream* find_node(std::string_view tag) const;
  // An owning pointer for the child entry `entry` of this node.
  pointer share(const pointer& entry) const;
  extra& own();
  void set_tag(std::string_view tag);
  // Gives back what `own` took (children first, then texts and the tree a
  // stream-built node reads into).
  void release_extra();

  void read_tree(std::istream& is, bool embedded, reader& r);
  // Reads this element's content up to its closing tag, starting with
  // `pending` (what is left of the current line; it may point into the
  // reader's storage or into the stream's buffer). Nested elements are read
  // with an explicit stack, so no nesting depth can exhaust the call stack.
  void build(reader& r, std::string_view& pending, std::istream& is);
  // `parse_tag` on a line already classified: name from k, ">" at j.
  void parse_classified(std::string_view& line, std::size_t k, std::size_t j, int kind, reader& r);
  void parse_attributes(std::string_view text, reader& r);
  bool consume_closing_tag(std::string_view& pending, std::size_t i, std::size_t j) const;
  bool extract_value(std::string_view& line, reader& r);

  // Texts: views into the tree's arena for a node read from a stream, or
  // into `own_` for a node made otherwise.
  std::string_view tag_;
  std::string_view value_;
  // The children in order. An entry of a node read from a stream that points
  // into the same tree holds no count (the tree's count covers it); any other
  // entry owns its node. The array lies in the arena until the first
  // `add_child`, then in `own_`.
  const pointer* children_ = nullptr;
  // The tree whose arena holds this node's texts and borrowed children; null
  // for a node made by the creation functions.
  tree* tree_ = nullptr;
  // Made on first need only, so that a node read from a stream holds nothing
  // that must be given back; the tree gives back the `own_` of its nodes.
  std::unique_ptr<extra> own_;
  std::uint32_t child_count_ = 0;
  bool is_root_ = true;
  bool in_tree_ = false;  // the node itself lies in `tree_`'s arena
};

}  // namespace ulra
