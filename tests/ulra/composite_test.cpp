#include "ulra/composite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/report_capture.h"

namespace {

struct node : ulra::composite<node> {
  explicit node(int id, int* destroyed = nullptr) : destroyed_(destroyed) { id_ = id; }
  ~node() override {
    if (destroyed_) ++*destroyed_;
  }
  void link_without_adding(node& p) { parent_ = &p; }
  int* destroyed_;
};

std::vector<int> ids(const std::vector<node*>& nodes) {
  std::vector<int> out;
  for (auto* n : nodes) out.push_back(n->id());
  return out;
}

TEST(composite_test, destroying_a_root_destroys_its_subtree_silently) {
  ulra::test::report_capture capture;
  int destroyed = 0;
  {
    auto root = std::make_shared<node>(0, &destroyed);
    auto a = std::make_shared<node>(1, &destroyed);
    auto a1 = std::make_shared<node>(2, &destroyed);
    a1->add_child(std::make_shared<node>(3, &destroyed));
    a->add_child(a1);
    root->add_child(a);
    root->add_child(std::make_shared<node>(4, &destroyed));
    EXPECT_EQ(ids(root->descendants()), (std::vector<int>{1, 2, 3, 4}));
  }
  EXPECT_EQ(destroyed, 5);
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(composite_test, node_destroyed_while_attached_reports_once) {
  ulra::test::report_capture capture;
  node parent(0);
  {
    node orphan(1);
    orphan.link_without_adding(parent);  // a faulty element type's bookkeeping
  }
  ASSERT_EQ(capture.summaries().size(), 1u);
  EXPECT_EQ(capture.summaries()[0],
            "parent_ == 0 | composite : child has been deleted without being removed from its parent.");
}

TEST(composite_test, grandchild_held_outside_outlives_root_detached) {
  ulra::test::report_capture capture;
  auto grandchild = std::make_shared<node>(3);
  grandchild->add_child(std::make_shared<node>(4));
  {
    auto root = std::make_shared<node>(0);
    auto child = std::make_shared<node>(1);
    child->add_child(grandchild);
    root->add_child(child);
  }
  EXPECT_EQ(grandchild->parent(), nullptr);
  EXPECT_TRUE(grandchild->children().empty());
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(composite_test, add_child_refuses_cycles_and_moves_attached_nodes) {
  auto root = std::make_shared<node>(0);
  auto a = std::make_shared<node>(1);
  auto b = std::make_shared<node>(2);
  auto deep = std::make_shared<node>(7);
  root->add_child(a);
  root->add_child(b);
  a->add_child(deep);

  a->add_child(root);     // an ancestor
  a->add_child(a);        // itself
  root->add_child(deep);  // already in the subtree
  EXPECT_EQ(root->count_descendants(), 3);
  EXPECT_EQ(deep->parent(), a.get());

  EXPECT_EQ(root->find_primitive(7), deep.get());
  b->add_child(deep);  // moved from a to b
  EXPECT_EQ(deep->parent(), b.get());
  EXPECT_TRUE(a->children().empty());
  EXPECT_EQ(root->find_primitive(7), deep.get());
  EXPECT_EQ(ids(root->descendants()), (std::vector<int>{1, 2, 7}));
}

// The node moves to a sibling that stands before it under the same parent:
// the old parent's own list must lose it, not the new parent's.
TEST(composite_test, add_child_moves_a_node_to_an_earlier_sibling) {
  auto root = std::make_shared<node>(0);
  auto a = std::make_shared<node>(1);
  auto x = std::make_shared<node>(2);
  root->add_child(a);
  root->add_child(x);

  a->add_child(root->children()[1]);  // the old parent's own entry as argument
  EXPECT_EQ(x->parent(), a.get());
  EXPECT_EQ(ids(root->get_children()), (std::vector<int>{1}));
  EXPECT_EQ(ids(a->get_children()), (std::vector<int>{2}));
  EXPECT_EQ(ids(root->descendants()), (std::vector<int>{1, 2}));
}

TEST(composite_test, removal_clears_caches_of_every_ancestor) {
  int destroyed = 0;
  auto root = std::make_shared<node>(0);
  auto a = std::make_shared<node>(1);
  auto a1 = std::make_shared<node>(2);
  a1->add_child(std::make_shared<node>(7, &destroyed));
  a->add_child(a1);
  root->add_child(a);

  ASSERT_NE(root->find_primitive(7), nullptr);
  root->set_descendants_stale(false);
  EXPECT_TRUE(root->remove_descendant(7));
  EXPECT_EQ(destroyed, 1);  // the id caches no longer keep it alive
  EXPECT_EQ(root->find_primitive(7), nullptr);
  EXPECT_TRUE(root->descendants_stale());
  EXPECT_FALSE(root->remove_descendant(7));
  EXPECT_EQ(root->find_primitive(0), nullptr);  // never the node itself
}

}  // namespace
