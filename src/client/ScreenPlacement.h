#pragma once

#include <QRect>

// Keeps stored window bounds reachable: a window whose bounds were saved
// on a screen that is gone (a detached monitor, a smaller display) would
// otherwise open where nobody can see it.
namespace ScreenPlacement {

// bounds when at least a corner strip of them lies on some screen;
// otherwise the same size (shrunk to fit) moved onto the primary screen.
// Empty bounds are returned unchanged.
QRect ontoScreen(const QRect &bounds);

} // namespace ScreenPlacement
