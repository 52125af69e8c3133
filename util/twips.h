#pragma once

#include <QRect>

// Every place and size of the windows is given in twips, as the windows were designed:
// 15 twips make one logical pixel. All conversions go through these helpers so that the
// numbers in the window code stay the design's own.
namespace Twips {

constexpr int perPixel = 15;

constexpr int toPixels(int twips)
{
    // Round to the nearest pixel, also for negative places (a control may overhang an edge).
    return twips >= 0 ? (twips + perPixel / 2) / perPixel : -((-twips + perPixel / 2) / perPixel);
}

constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

constexpr QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

} // namespace Twips
