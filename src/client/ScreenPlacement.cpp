#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenPlacement {

QRect ontoScreen(const QRect &bounds)
{
    if (bounds.isEmpty())
        return bounds;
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
