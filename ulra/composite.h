#pragma once
// Base template of the framework's object trees (scene primitives, 3-D
// models). A node of type T derives from `composite<T>` (publicly):
//
//   class primitive : public ulra::composite<primitive> { ... };
//
// Ownership: a parent owns its children through the shared pointers in
// `children_`; `id_cache_` entries of ancestors also share ownership while
// cached. `parent_` and `descendants_` never own. Every structural change
// invalidates the changed node and all its ancestors in the same call, so no
// cache can hold a node that has left the subtree.
//
// Thread contract: not locked; a tree is used by one thread (the main thread).
// The caches are filled by look-ups, so even reading is not concurrent-safe.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ulra/assert.h"

namespace ulra {

template <class T>
class composite {
 public:
  using pointer = std::shared_ptr<T>;

  composite() = default;
  composite(const composite&) = delete;
  composite& operator=(const composite&) = delete;

  virtual ~composite() {
    // A node still attached was released by someone other than its parent's
    // children list: its parent link may dangle, so it is not followed below.
    ULRA_ASSERT_MSG(parent_ == 0, "composite : child has been deleted without being removed from its parent.");
    parent_ = nullptr;
    clear_children();
  }

  std::int32_t id() const { return id_; }
  T* parent() const { return parent_; }
  const std::vector<pointer>& children() const { return children_; }
  bool descendants_stale() const { return descendants_stale_ != 0; }
  void set_descendants_stale(bool stale) { descendants_stale_ = stale ? 1 : 0; }

  // Appends `child` as the last child. Nothing happens for null, for a node
  // already in this subtree, or for this node or one of its ancestors (no
  // cycle can form). A node attached elsewhere is moved here.
  void add_child(const pointer& child) {
    if (!child || contains(child.get())) return;
    for (const composite* n = this; n != nullptr; n = n->parent_) {
      if (n == base(child.get())) return;
    }
    // A copy: `child` may be the very entry of the old parent's list that the
    // move erases. The node is taken out of its old parent's own list, not
    // searched for in that parent's subtree, where an earlier sibling (this
    // node, once it holds the child) would be found first.
    pointer moved = child;
    if (T* old_parent = base(moved.get())->parent_) base(old_parent)->detach_child(moved.get());
    base(moved.get())->parent_ = self();
    children_.push_back(std::move(moved));
    clear_lookup_cache();
  }

  // Removes `node` wherever it is in this subtree, keeping the order of the
  // remaining children. False when it is not a descendant.
  bool remove_descendant(const T* node) {
    if (node == nullptr) return false;
    return remove_if_match([node](const T* c) { return c == node; });
  }

  // The same, matching the node's id.
  bool remove_descendant(std::int32_t id) {
    return remove_if_match([id](const T* c) { return base(c)->id_ == id; });
  }

  // Detaches and releases the whole subtree, bottom-up; children held
  // elsewhere survive as detached nodes with empty subtrees.
  void clear_children() {
    for (auto& child : children_) {
      base(child.get())->clear_children();
      base(child.get())->parent_ = nullptr;
    }
    children_.clear();
    clear_lookup_cache();
  }

  // Marks the node changed and drops its caches and those of its ancestors.
  void clear_lookup_cache() {
    for (composite* n = this; n != nullptr; n = n->parent_ ? base(n->parent_) : nullptr) {
      n->descendants_stale_ = 1;
      n->descendants_.clear();
      n->id_cache_.clear();
    }
  }

  // Appends every descendant in pre-order (a child, then its descendants).
  void collect_descendants(std::vector<T*>& out) const {
    for (const auto& child : children_) {
      out.push_back(child.get());
      base(child.get())->collect_descendants(out);
    }
  }

  // The flattened pre-order list of descendants, built when empty.
  const std::vector<T*>& descendants() {
    if (descendants_.empty()) collect_descendants(descendants_);
    return descendants_;
  }

  // The descendant with `id` (never this node itself), or null. Hits are
  // cached along the search path; misses are not.
  T* find_primitive(std::int32_t id) {
    pointer found;
    return find_primitive(id, found) ? found.get() : nullptr;
  }

  bool find_primitive(std::int32_t id, pointer& out) {
    if (auto it = id_cache_.find(id); it != id_cache_.end()) {
      out = it->second;
      return true;
    }
    for (const auto& child : children_) {
      if (base(child.get())->id_ == id) {
        out = child;
      } else if (!base(child.get())->find_primitive(id, out)) {
        continue;
      }
      id_cache_[id] = out;
      return true;
    }
    return false;
  }

  // Whether `node` is a descendant of this node (false for null and self).
  bool contains(const T* node) const {
    if (node == nullptr) return false;
    for (const auto& child : children_) {
      if (child.get() == node || base(child.get())->contains(node)) return true;
    }
    return false;
  }

  std::int32_t count_descendants() const {
    std::int32_t n = static_cast<std::int32_t>(children_.size());
    for (const auto& child : children_) n += base(child.get())->count_descendants();
    return n;
  }

  std::vector<T*> get_children() const {
    std::vector<T*> out;
    out.reserve(children_.size());
    for (const auto& child : children_) out.push_back(child.get());
    return out;
  }

 protected:
  std::int32_t id_ = -1;
  std::uint8_t children_collapsed_ = 0;
  std::uint8_t descendants_stale_ = 0;
  T* parent_ = nullptr;
  std::vector<T*> descendants_;
  std::map<std::int32_t, pointer> id_cache_;
  std::vector<pointer> children_;

 private:
  static composite* base(T* t) { return t; }
  static const composite* base(const T* t) { return t; }
  T* self() { return static_cast<T*>(this); }

  // Takes `node` out of this node's own children list, if it is there.
  void detach_child(const T* node) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
      if (it->get() != node) continue;
      pointer keep = *it;  // alive until the caches no longer refer to it
      base(keep.get())->parent_ = nullptr;
      children_.erase(it);
      clear_lookup_cache();
      return;
    }
  }

  template <class Match>
  bool remove_if_match(const Match& match) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      T* child = children_[i].get();
      if (match(child)) {
        // Keep the child alive until this node's caches no longer refer to it.
        pointer keep = children_[i];
        base(child)->parent_ = nullptr;
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
        clear_lookup_cache();
        return true;
      }
      if (base(child)->remove_if_match(match)) return true;
    }
    return false;
  }
};

}  // namespace ulra
