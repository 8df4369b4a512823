#pragma once

// The drawing area's coordinate scale: its inner area spans `width` units across and `height`
// units down, whatever its size in pixels, starting from `scaleLeft` at its left edge and
// `scaleTop` at its top edge.
struct CoordinateScale {
    int left = 0;  // inner area's top-left pixel in the client area
    int top = 0;
    int pixelWidth = 1;  // inner area's size, pixels
    int pixelHeight = 1;
    double width = 0;  // extents in scale units
    double height = 0;
    double scaleLeft = 0;  // the values at the inner area's left and top edges
    double scaleTop = 0;

    // X for the client pixel column x, as the handlers receive it; outside the area
    // the same formula gives values before the left edge or past the extent. Any int a
    // window system reports, times its pixels a point, is exact as a double.
    float toX(double x) const {
        return static_cast<float>(scaleLeft + (x - left) * width / pixelWidth);
    }
    // Y for the client pixel row y.
    float toY(double y) const {
        return static_cast<float>(scaleTop + (y - top) * height / pixelHeight);
    }
};
