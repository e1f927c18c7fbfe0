#include "ulra/gl/gl_settings.h"

#include "ulra/config_singleton.h"

namespace ulra::gl::settings {

bool tex_cache_recycler() {
  return config_singleton::get_toggle(menu_cs_tex_cache_recycler);
}
bool render_target_recycler() {
  return config_singleton::get_toggle(menu_cs_render_target_recycler);
}
bool force_ldr_timeline() {
  return config_singleton::get_toggle(menu_cs_force_ldr_timeline);
}
bool dev_mode_debug() {
  return config_singleton::get_toggle(menu_cs_dev_mode_debug);
}
bool gl_profilers() {
  return config_singleton::get_toggle(menu_cs_gl_profilers);
}

double gpu_cache_max_size() {
  return config_singleton::instance()->gpu_cache_max_size();
}
int gpu_pbo_num_buffers() {
  return config_singleton::instance()->gpu_pbo_num_buffers();
}
bool gpu_persistent_mapped_pbo() {
  return config_singleton::instance()->gpu_persistent_mapped_pbo();
}

}  // namespace ulra::gl::settings
