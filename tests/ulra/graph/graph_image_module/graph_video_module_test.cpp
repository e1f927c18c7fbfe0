#include "ulra/graph/graph_image_module/graph_video_module.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ulra/graph/graph.h"

namespace ulra::graph {
namespace {

// Two playlists of a few clips each.
class fake_library : public media_list_provider {
 public:
  std::vector<selection_item> playlists() const override { return {{1, "Act 1"}, {2, "Act 2"}}; }
  std::vector<selection_item> media_of(std::int32_t playlist) const override {
    const auto it = media.find(playlist);
    return it != media.end() ? it->second : std::vector<selection_item>{};
  }
  std::map<std::int32_t, std::vector<selection_item>> media{{1, {{10, "intro.mov"}, {11, "storm.mov"}}},
                                                            {2, {{20, "finale.mov"}}}};
};

class graph_video_module_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = std::make_unique<graph>(7);
    module_ = static_cast<graph_video_module*>(g_->add_module(std::make_unique<graph_video_module>(12, &library_)));
  }
  auto_parameter_media_selection_popup& popup() { return module_->media_selection(); }

  fake_library library_;
  std::unique_ptr<graph> g_;
  graph_video_module* module_ = nullptr;
};

TEST_F(graph_video_module_test, the_popup_routes_to_its_graph_and_module) {
  auto* p = module_->get_auto_parameter(50);
  ASSERT_EQ(p, &popup());
  EXPECT_EQ(p->name, "Media Selection");
  EXPECT_EQ(p->get_id(), 47);
  EXPECT_EQ(popup().string_id, "7 12");
  EXPECT_EQ(module_->get_auto_parameter(0)->name, "Filename");
  EXPECT_EQ(module_->filename().text, "");
}

TEST_F(graph_video_module_test, opening_choosing_and_confirming_fill_the_lists_and_the_file_name) {
  // Opening refills the playlists only: none is chosen yet.
  module_->on_parameter_changed(47);
  EXPECT_EQ(popup().playlist_items, library_.playlists());
  EXPECT_TRUE(popup().media_items.empty());
  EXPECT_EQ(popup().ui_state, auto_parameter::ui_state_refresh);

  // The editor writes the chosen playlist; the module lists its media.
  popup().ui_state = 0;
  popup().choose_playlist(1, "Act 1");
  module_->on_parameter_changed(48);
  EXPECT_EQ(popup().media_items, library_.media_of(1));
  EXPECT_EQ(popup().ui_state, auto_parameter::ui_state_refresh);

  // Confirming with the placeholder still chosen names no file.
  module_->on_parameter_changed(50);
  EXPECT_EQ(module_->filename().text, "");

  popup().choose_media(11, "storm.mov");
  module_->on_parameter_changed(50);
  EXPECT_EQ(module_->filename().text, "storm.mov");
  EXPECT_EQ(module_->filename().ui_state, auto_parameter::ui_state_refresh);

  // Reopened with a playlist chosen, both lists come back, and media the
  // library gained since show.
  library_.media[1].push_back({12, "rain.mov"});
  popup().media_items.clear();
  module_->on_parameter_changed(47);
  EXPECT_EQ(popup().media_items, library_.media_of(1));
}

TEST_F(graph_video_module_test, a_choice_changed_from_outside_is_applied_at_the_next_refill) {
  popup().choose_playlist(2, "Act 2");
  popup().choose_media(20, "finale.mov");
  popup().apply_pending = true;
  module_->on_parameter_changed(47);
  EXPECT_EQ(module_->filename().text, "finale.mov");
  EXPECT_FALSE(popup().apply_pending);
}

TEST_F(graph_video_module_test, without_a_library_the_lists_stay_empty) {
  graph_video_module bare(3);
  bare.on_parameter_changed(47);
  EXPECT_TRUE(bare.media_selection().playlist_items.empty());
  EXPECT_EQ(bare.media_selection().ui_state, auto_parameter::ui_state_refresh);
  EXPECT_EQ(bare.media_selection().string_id, "-1 3");
}

TEST_F(graph_video_module_test, the_choice_and_file_name_survive_a_save_and_load) {
  popup().choose_playlist(1, "Act 1");
  popup().choose_media(10, "intro.mov");
  module_->on_parameter_changed(50);
  std::ostringstream os;
  module_->write_parameters(os);

  graph other(7);
  auto* loaded = static_cast<graph_video_module*>(other.add_module(std::make_unique<graph_video_module>(12)));
  std::istringstream is(os.str());
  loaded->read_parameters(is);
  EXPECT_EQ(loaded->filename().text, "intro.mov");
  EXPECT_EQ(loaded->media_selection().selected_media, "intro.mov");
  EXPECT_EQ(loaded->media_selection().playlist_value, 1);
  EXPECT_EQ(loaded->get_auto_parameters().size(), 2u);
}

}  // namespace
}  // namespace ulra::graph
