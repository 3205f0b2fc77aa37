#include "app/window_design.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::testing {
namespace {

using app::Control;
using app::TwipRect;
using app::WindowLayout;

bool overlap(const TwipRect &a, const TwipRect &b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
        b.top < a.top + a.height;
}

// A window larger than the screen's work area is fitted to it, so that every control can be reached: the design's
// 1596 by 651 pixels at 144 dpi on a 1280 by 800 screen, and smaller rooms still.
TEST(WindowLayout, AWindowLargerThanItsRoomIsFittedToIt)
{
    struct Case {
        const char *name;
        int maxWidth;
        int maxHeight;
    };
    const Case cases[] = {
        {"1280 x 800 at 144 dpi", 1264 * 10, 720 * 10},
        {"1366 x 768 at 144 dpi", 1350 * 10, 650 * 10}, // lower too
        {"1920 x 1080 at 192 dpi", 1904 * 15 / 2, 1000 * 15 / 2},
        {"as narrow as it goes", 8040 + 3840 + 120, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WindowLayout layout(c.maxWidth, c.maxHeight);
        EXPECT_FALSE(layout.designed());
        EXPECT_LE(layout.clientWidth(), c.maxWidth);
        EXPECT_LE(layout.clientHeight(), std::max(c.maxHeight, app::kClientHeight - 915));
        for (const app::ControlDesign &design : app::kControls) {
            const TwipRect rect = layout.inWindow(design.control);
            const std::string name(app::ControlName(design.control));
            EXPECT_LE(rect.left + rect.width, layout.clientWidth()) << name;
            // the manual run lies below the client area, as designed
            if (design.control != Control::PushButton6) {
                EXPECT_LE(rect.top + rect.height, layout.clientHeight()) << name;
            }
            // a caption keeps at least the room the design gives it
            EXPECT_GE(rect.width, design.rect.width >= 3840 ? 3840 : design.rect.width) << name;
            if (design.container != Control::Form1)
                continue;
            for (const app::ControlDesign &other : app::kControls) {
                if (other.control != design.control && other.container == Control::Form1) {
                    EXPECT_FALSE(overlap(rect, layout.inWindow(other.control)))
                        << name << " and " << app::ControlName(other.control);
                }
            }
        }
        EXPECT_GE(layout.rect(Control::ListView2).height, 900) << "the history view keeps three rows";
    }

    // where the design fits, it is the design
    const WindowLayout roomy(app::kClientWidth, app::kClientHeight);
    EXPECT_TRUE(roomy.designed());
    EXPECT_EQ(roomy.clientWidth(), app::kClientWidth);
    for (const app::ControlDesign &design : app::kControls) {
        const TwipRect rect = roomy.rect(design.control);
        EXPECT_EQ(rect.left, design.rect.left);
        EXPECT_EQ(rect.width, design.rect.width);
        EXPECT_EQ(rect.height, design.rect.height);
    }
}

} // namespace
} // namespace tarnwick::testing
