#pragma once

#include <vector>

#include "csg.hpp"
#include "image.hpp"

// The 3-D frames 0 to 14: a camshaft with a pair of lobes on a bucket-type valve lifter, cut
// open step by step while the viewpoint swings from the side to beneath the lifter.

// True for the frames drawn by this module.
bool isSceneFrame(int frame);

// One frame's solids and camera; drawRows may run on several threads at once.
class LifterShot {
public:
    explicit LifterShot(int frame);  // frame in 0..14

    // Ray traces rows [rowBegin, rowEnd) into `image` (640 x 480), adaptively anti-aliased.
    void drawRows(int rowBegin, int rowEnd, Image& image) const;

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
    Vec3 keyLight_;            // unit vector towards the key light
    Vec3 fillLight_;
};
