#pragma once
// The toolkit's X11 edge: routes the pointer and key messages of the GL
// windows (already translated there to virtual-key codes, client pixels and
// synthesised double clicks) into the root's input entries.
//
// Thread contract: call on the UI thread, the one that pumps the windows
// (`ulra::system::dispatch_pending_messages`); input is then delivered on
// that thread.

namespace ulra::gl {
class gl_window;
}

namespace ulra::tolvi {

// Installs the GL layer's input sink for the root and turns on detectable
// auto-repeat on the X connection, so a held key arrives as repeated presses
// without releases (key state index 2) rather than as press/release pairs.
// `window` (may be null) is the one cursor warps are relative to. Returns
// whether the X server granted detectable auto-repeat.
bool connect_window_input(gl::gl_window* window);
// Removes the sink; input then goes nowhere.
void disconnect_window_input();

}  // namespace ulra::tolvi
