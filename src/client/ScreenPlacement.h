#pragma once

#include <QRect>

// Keeps stored window bounds reachable: a window whose bounds were saved
// on a screen that is gone (a detached monitor, a smaller display) would
// otherwise open where nobody can see it.
namespace ScreenPlacement {

// What the bounds describe: the whole window, or its client area with the
// window manager's title bar still to come above it.
enum class Bounds { Frame, ClientArea };

// bounds when their top strip lies on some screen; otherwise the same size
// (shrunk to fit) moved onto the primary screen. A client area also keeps
// room for its title bar below the top of the screen. Empty bounds are
// returned unchanged.
QRect ontoScreen(const QRect &bounds, Bounds kind = Bounds::Frame);

} // namespace ScreenPlacement
