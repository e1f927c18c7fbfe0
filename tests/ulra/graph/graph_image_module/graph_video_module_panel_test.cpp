// The video module's media popup driven through the module editor: the
// operator opens the popup, picks a playlist and a media, and confirms; the
// popup's combos show the lists the module refills, and the file name
// follows the confirmed choice.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/graph/graph_image_module/graph_video_module.h"
#include "ulra/graph/graph_interface.h"

namespace ulra::graph {
namespace {

class two_playlists : public media_list_provider {
 public:
  std::vector<selection_item> playlists() const override { return {{1, "Act 1"}, {2, "Act 2"}}; }
  std::vector<selection_item> media_of(std::int32_t playlist) const override {
    if (playlist == 1) return {{10, "intro.mov"}, {11, "storm.mov"}};
    if (playlist == 2) return {{20, "finale.mov"}};
    return {};
  }
};

class graph_video_module_panel_test : public tolvi::test::tolvi_test {
 protected:
  static constexpr std::int32_t base = 0;
  static constexpr std::int32_t offset = base + 22001;
  static constexpr std::int32_t popup_id = graph_video_module::media_selection_parameter_id;

  void SetUp() override {
    tolvi::test::tolvi_test::SetUp();
    graph* g = graphs_.add_graph(std::make_unique<graph>(7));
    module_ = static_cast<graph_video_module*>(g->add_module(std::make_unique<graph_video_module>(12, &library_)));
    editor_ = std::make_unique<graph_interface>(graphs_, base);
    editor_->select_module(module_);
  }
  void TearDown() override {
    editor_.reset();
    tolvi::test::tolvi_test::TearDown();
  }

  // What an editor of the popup sends for component k.
  tolvi::event popup_event(std::int32_t type, std::int32_t k, std::int32_t value = 0, const std::string& text = {}) {
    tolvi::event e(type, offset + popup_id + k);
    e.set_kind(type == 12 ? tolvi::event_kind::selection_changed : tolvi::event_kind::activated);
    e.string_id = "7 12";
    e.i_value = value;
    e.s_value = text;
    return e;
  }
  std::vector<std::string> entries(std::int32_t k) {
    auto* c = static_cast<tolvi::combo*>(root()->get_item(offset + popup_id + k, 12));
    std::vector<std::string> texts;
    if (c == nullptr) return texts;
    for (const tolvi::combo_entry& entry : c->get_entries()) texts.push_back(entry.text);
    return texts;
  }

  two_playlists library_;
  graph_manager graphs_;
  graph_video_module* module_ = nullptr;
  std::unique_ptr<graph_interface> editor_;
};

TEST_F(graph_video_module_panel_test, choosing_media_in_the_popup_sets_the_file_name) {
  ASSERT_NE(root()->get_item(offset + popup_id, 2), nullptr);  // "Select Media"
  ASSERT_TRUE(editor_->on_event(popup_event(2, 0)));
  editor_->update_module_panel();
  EXPECT_EQ(entries(1), (std::vector<std::string>{"--Select Playlist--", "Act 1", "Act 2"}));
  EXPECT_EQ(entries(2), (std::vector<std::string>{"--Select Media--"}));

  ASSERT_TRUE(editor_->on_event(popup_event(12, 1, 1, "Act 1")));
  editor_->update_module_panel();
  EXPECT_EQ(entries(2), (std::vector<std::string>{"--Select Media--", "intro.mov", "storm.mov"}));

  ASSERT_TRUE(editor_->on_event(popup_event(12, 2, 11, "storm.mov")));
  ASSERT_TRUE(editor_->on_event(popup_event(2, 3)));
  EXPECT_EQ(module_->filename().text, "storm.mov");
  editor_->update_module_panel();
  auto* name = static_cast<tolvi::label*>(root()->get_item(offset + graph_video_module::filename_parameter_id, 21));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->get_label(), "storm.mov");
}

}  // namespace
}  // namespace ulra::graph
