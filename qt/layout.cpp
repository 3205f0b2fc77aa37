/*
 * Turns the design's twip rectangles and client size into pixels, and chooses between the designed
 * layout and one fitted to the given room.
 */
#include "layout.h"

namespace tarnwick {

QRect GeometryOf(const app::TwipRect &rect)
{
    return {Twips(rect.left), Twips(rect.top), Twips(rect.width), Twips(rect.height)};
}

QSize ClientSize()
{
    return {Twips(app::kClientWidth), Twips(app::kClientHeight)};
}

app::WindowLayout LayoutFor(const QSize &room)
{
    const app::WindowLayout fitted(room.width() * 15, room.height() * 15);
    return fitted.designed() ? app::WindowLayout() : fitted;
}

} // namespace tarnwick
