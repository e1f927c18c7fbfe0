#pragma once
// The configuration switches and values the GL layer reads, by their labels.
// They live in the configuration singleton; these are the layer's short
// names for them. Reads are atomic: any thread may read while the settings
// panel writes.

namespace ulra::gl::settings {

bool tex_cache_recycler();      // toggle "Tex Cache Recycler" (31), default on
bool render_target_recycler();  // toggle "Render Target Recycler" (32), default off
bool force_ldr_timeline();      // toggle "Force LDR timeline" (35), default off
bool dev_mode_debug();          // toggle "Dev Mode Debug" (44), default off
bool gl_profilers();            // toggle "GL Profilers" (51), default off

double gpu_cache_max_size();       // gigabytes, default 2.0
int gpu_pbo_num_buffers();         // default 3, never below 2
bool gpu_persistent_mapped_pbo();  // default true

}  // namespace ulra::gl::settings
