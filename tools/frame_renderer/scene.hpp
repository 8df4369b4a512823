#pragma once

#include <vector>

#include "csg.hpp"
#include "image.hpp"

// The 3-D frames 0 to 14: a camshaft with a pair of lobes on a bucket-type valve lifter, cut
// open step by step while the viewpoint swings from the side to beneath the lifter.

// True for the frames drawn by this module.
bool isSceneFrame(int frame);

// A camera in world units (lifter radii). The lifter's axis is the y axis with its end face
// looking down -y; the camshaft runs along z above it.
struct Camera {
    Vec3 eye;
    Vec3 forward;  // unit vector along the view axis, towards a point on the lifter's axis
    Vec3 right;    // unit vector to the right of the picture
    Vec3 up;       // unit vector up the picture
    double halfHeight = 0.0;  // tan of half the vertical field of view
    double centreX = 320.0;   // where the view axis meets the picture, pixels from its corner
    double centreY = 240.0;
};

// The camera of frame `frame` (0..14): one view from above the side for 0 to 2, then lower and
// further around the lifter in even steps until it looks up the axis from beneath in 7, the same
// view up to 12, and straight up the axis for 13 and 14.
Camera cameraForFrame(int frame);

// One frame's solids and camera; drawRows may run on several threads at once.
class LifterShot {
public:
    explicit LifterShot(int frame);  // frame in 0..14

    // Ray traces rows [rowBegin, rowEnd) into `image` (640 x 480), adaptively anti-aliased.
    void drawRows(int rowBegin, int rowEnd, Picture& image) const;

private:
    struct Sample {
        Vec3 colour;
        int material = -1;  // -1 for the background
        double depth = 0.0;
    };

    Sample trace(double px, double py) const;
    bool inShadow(Vec3 point, Vec3 normal) const;

    std::vector<SolidPtr> solids_;
    Vec3 eye_;
    Vec3 forward_;
    Vec3 right_;
    Vec3 up_;
    double halfHeight_ = 0.0;  // tan of half the vertical field of view
    double centreX_ = 0.0;     // where the view axis meets the picture
    double centreY_ = 0.0;
    Vec3 keyLight_;  // unit vector towards the key light
    Vec3 fillLight_;
};
