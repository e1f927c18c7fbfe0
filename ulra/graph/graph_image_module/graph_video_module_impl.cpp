#include "ulra/graph/graph_image_module/graph_video_module.h"

#include <memory>
#include <string>

#include "ulra/graph/graph.h"

namespace ulra::graph {
namespace {

const empty_media_list_provider no_media;

std::string routing_text(const graph* owner, std::int32_t module_id) {
  return std::to_string(owner != nullptr ? owner->get_id() : -1) + " " + std::to_string(module_id);
}

}  // namespace

graph_video_module::graph_video_module(std::int32_t id, const media_list_provider* provider)
    : graph_module(id, "Video"), provider_(provider != nullptr ? provider : &no_media) {
  auto file = std::make_unique<auto_parameter_text>("Filename", filename_parameter_id, std::string());
  filename_ = file.get();
  add_auto_parameter(std::move(file));
  auto popup = std::make_unique<auto_parameter_media_selection_popup>("Media Selection", media_selection_parameter_id,
                                                                      routing_text(nullptr, id));
  media_selection_ = popup.get();
  add_auto_parameter(std::move(popup));
}

void graph_video_module::set_graph(graph* owner) {
  graph_module::set_graph(owner);
  media_selection_->string_id = routing_text(owner, get_id());
}

void graph_video_module::on_parameter_changed(std::int32_t component) {
  switch (component - media_selection_parameter_id) {
    case 0:
      refill_playlists();
      break;
    case 1:
      refill_media();
      break;
    case 3:
      apply_choice();
      break;
    default:
      break;
  }
}

void graph_video_module::refill_playlists() {
  media_selection_->playlist_items = provider_->playlists();
  if (media_selection_->playlist_value != -1) media_selection_->media_items = provider_->media_of(media_selection_->playlist_value);
  media_selection_->ui_state = auto_parameter::ui_state_refresh;
  if (media_selection_->apply_pending) apply_choice();
}

void graph_video_module::refill_media() {
  media_selection_->media_items = provider_->media_of(media_selection_->playlist_value);
  media_selection_->ui_state = auto_parameter::ui_state_refresh;
  if (media_selection_->apply_pending) apply_choice();
}

void graph_video_module::apply_choice() {
  media_selection_->apply_pending = false;
  const std::string& chosen = media_selection_->selected_media;
  filename_->text = chosen == auto_parameter_media_selection_popup::no_media_text ? std::string() : chosen;
  filename_->ui_state = auto_parameter::ui_state_refresh;
}

}  // namespace ulra::graph
