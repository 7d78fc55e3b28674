#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenPlacement {

QRect ontoScreen(const QRect &bounds, Bounds kind)
{
    if (bounds.isEmpty())
        return bounds;
    if (kind == Bounds::ClientArea) {
        // Room for a title bar, on whichever screen the window is.
        constexpr int TitleRoom = 28;
        const QScreen *screen = QGuiApplication::screenAt(bounds.topLeft() + QPoint(1, 1));
        const int top = screen ? screen->availableGeometry().top() : 0;
        if (bounds.top() < top + TitleRoom)
            return ontoScreen(bounds.translated(0, top + TitleRoom - bounds.top()), Bounds::Frame);
    }
    // The title bar must be reachable: the top strip of the window has to
    // show on some screen, enough of it to grab.
    const QRect grip(bounds.topLeft(), QSize(bounds.width(), std::min(bounds.height(), 24)));
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect shown = screen->availableGeometry().intersected(grip);
        if (shown.width() >= std::min(grip.width(), 48) && shown.height() >= std::min(grip.height(), 8))
            return bounds;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return bounds;
    const QRect area = primary->availableGeometry();
    const QSize size = bounds.size().boundedTo(area.size());
    QRect placed(area.topLeft(), size);
    placed.moveCenter(area.center());
    return placed;
}

} // namespace ScreenPlacement
