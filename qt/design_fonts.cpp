/*
 * Turns the app's font design for a role into a QFont with its face, point size and boldness.
 */
#include "design_fonts.h"

#include "utf8.h"

namespace tarnwick {

QFont DesignFont(app::FontRole role)
{
    const app::FontDesign design = app::FontOf(role);
    QFont font(FromUtf8(design.face));
    // The design stores size in hundredths of a point, so 1050 gives 10.5 points.
    font.setPointSizeF(design.centipoints / 100.0);
    font.setBold(design.bold);
    return font;
}

} // namespace tarnwick
