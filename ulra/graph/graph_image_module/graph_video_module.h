#pragma once
// A graph module playing a media file, chosen by its "Filename" text or
// through the "Media Selection" popup (a playlist, then a media of it).
//
// The choices come from a media list provider the module is given: the
// product's media library is not part of the system yet, so the default
// provider lists nothing and the popup offers only its placeholders.
//
// Popup flow (component ids of the popup parameter, id 47):
// - 47, the popup opens: the playlists are refilled, and the media of the
//   chosen playlist when one is chosen already;
// - 48, a playlist is chosen: the media of that playlist are refilled;
// - 50, the choice is confirmed: the chosen media becomes "Filename" (an
//   empty text for the placeholder).
// Each refill raises the popup's `ui_state` to 1 so the open popup's combos
// show the new lists; a changed file name raises the text's.
//
// Thread contract: UI thread. The provider must outlive the module.

#include <cstdint>
#include <vector>

#include "ulra/auto_parameter/choice.h"
#include "ulra/graph/graph_module.h"

namespace ulra::graph {

// Where the popup's lists come from.
class media_list_provider {
 public:
  virtual ~media_list_provider() = default;
  virtual std::vector<selection_item> playlists() const = 0;
  // The media of the playlist with the value; none for an unknown one.
  virtual std::vector<selection_item> media_of(std::int32_t playlist_value) const = 0;
};

// Lists nothing: the provider of a module no library was given.
class empty_media_list_provider : public media_list_provider {
 public:
  std::vector<selection_item> playlists() const override { return {}; }
  std::vector<selection_item> media_of(std::int32_t) const override { return {}; }
};

class graph_video_module : public graph_module {
 public:
  static constexpr std::int32_t filename_parameter_id = 0;
  static constexpr std::int32_t media_selection_parameter_id = 47;

  // Without a provider: the empty one.
  explicit graph_video_module(std::int32_t id, const media_list_provider* provider = nullptr);

  // The popup's string id follows the graph the module is in.
  void set_graph(graph* owner) override;
  void on_parameter_changed(std::int32_t component) override;

  auto_parameter_text& filename() const { return *filename_; }
  auto_parameter_media_selection_popup& media_selection() const { return *media_selection_; }

 private:
  void refill_playlists();
  void refill_media();
  void apply_choice();

  const media_list_provider* provider_;
  auto_parameter_text* filename_;                            // owned by the parameter list
  auto_parameter_media_selection_popup* media_selection_;  // owned by the parameter list
};

}  // namespace ulra::graph
