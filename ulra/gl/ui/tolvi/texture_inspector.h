#pragma once
// The texture inspector: fills a monitoring container with the managed
// rectangle textures the texture manager holds, one icon (the picture, at
// most 200 wide, keeping its proportions) and one caption ("id: <GL name>
// size: <w>x<h>") per texture, sorted by GL name. Called every frame while
// the monitoring container is shown; the children are reused from frame to
// frame and the ones left over are removed.
//
// The container belongs to the inspector: its children are all icon and
// caption pairs. An icon shares its texture's image (icon.h), so a texture
// its owner let go lives on in the inspector until the next fill; a hidden
// or folded container is emptied for that reason, and refilled once it
// shows again.
//
// Thread contract: UI (main) thread, with the GL context current; the
// registry is read under the texture manager's mutex.

#include "ulra/gl/tex_manager.h"
#include "ulra/gl/ui/tolvi/container.h"

namespace ulra::tolvi {

// Fills `target` from the manager's registry; false (and `target` emptied)
// when the container is not shown or is folded or collapsed.
bool fill_inspector(const gl::tex_manager& manager, container& target);

}  // namespace ulra::tolvi
