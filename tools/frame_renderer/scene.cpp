#include "scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum Material : int { kSteel, kOlive, kTan, kCutRed, kSlotBlack, kMaterialCount };

struct Finish {
    Vec3 base;
    double specular;
    double shininess;
};

constexpr std::array<Finish, kMaterialCount> kFinishes = {{
    {{0.60, 0.61, 0.64}, 0.55, 48.0},  // steel
    {{0.42, 0.45, 0.14}, 0.25, 24.0},  // olive-green sleeve
    {{0.86, 0.70, 0.47}, 0.18, 16.0},  // tan body and disc
    {{0.85, 0.09, 0.06}, 0.10, 12.0},  // section faces
    {{0.03, 0.03, 0.03}, 0.05, 8.0},   // slots
}};

struct ShotSetup {
    double azimuthDeg;    // camera direction about the lifter axis; 0 looks from +z
    double elevationDeg;  // above (+) or below (-) the plane of the lifter top
    double distance;      // from the target, lifter radii
    Vec3 target;
    Vec3 upHint;          // world direction that should point up on screen
    double fovDeg;        // vertical field of view
    double camTurnDeg;    // direction of the cam noses in the xy plane, from +x
    double slotTurnDeg;   // turn of the lifter (and its slots) about its axis
    bool cutCamshaft;     // near lobe cut off
    bool cutLifterTop;    // near half of the lifter's top cut away
    bool cutSleeve;       // sleeve opened down its length
    bool showCamshaft;
    bool showSleeve;
};

constexpr Vec3 kWorldUp{0, 1, 0};

ShotSetup setupFor(int frame) {
    ShotSetup s{20, 18, 7.0, {0, -0.35, 0}, kWorldUp, 36, 115, 0, false, false, false, true, true};
    switch (frame) {
        case 0:
            break;
        case 1:
            s.cutCamshaft = s.cutLifterTop = true;
            break;
        case 2:
            s.cutCamshaft = s.cutLifterTop = s.cutSleeve = true;
            break;
        default: {
            s.cutCamshaft = s.cutLifterTop = s.cutSleeve = true;
            constexpr std::array<double, 4> kAzimuth = {40, 58, 70, 78};
            constexpr std::array<double, 4> kElevation = {-12, -34, -55, -72};
            if (frame <= 6) {
                s.azimuthDeg = kAzimuth[static_cast<std::size_t>(frame - 3)];
                s.elevationDeg = kElevation[static_cast<std::size_t>(frame - 3)];
                s.target = {0, -0.6, 0};
            } else {
                s.azimuthDeg = 90;
                s.elevationDeg = -80;
                s.target = {0, -0.8, 0};
                s.upHint = {-1, 0, 0.3};
                s.slotTurnDeg = frame == 7 ? 10 : 80;
                if (frame >= 9) {
                    s.camTurnDeg = 115 + 7.0 * (frame - 8);
                }
                if (frame >= 13) {
                    s.elevationDeg = -90;
                    s.azimuthDeg = 0;
                    s.distance = 5.0;
                    s.upHint = {0, 0, -1};
                    s.slotTurnDeg = 90;
                    s.showCamshaft = false;
                    s.showSleeve = frame == 13;
                }
            }
            break;
        }
    }
    return s;
}

// Local y of a cylinder along world z: columns are local x, y, z in world space.
const Mat3 kAlongZ{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};

constexpr double kShaftHeight = 0.545;  // shaft axis above the lifter top

SolidPtr buildCamshaft(const ShotSetup& s) {
    const Pose shaftPose{kAlongZ, {0, kShaftHeight, 0}};
    SolidPtr shaft = makeCylinder(shaftPose, 0.25, -2.6, 2.6, kSteel);
    // Bearing journals either side of the lobe pair.
    shaft = makeUnion(std::move(shaft), makeCylinder(shaftPose, 0.36, -1.55, -1.2, kSteel));
    shaft = makeUnion(std::move(shaft), makeCylinder(shaftPose, 0.36, 1.2, 1.55, kSteel));
    const Pose lobePose{rotationZ(degrees(s.camTurnDeg)), {0, kShaftHeight, 0}};
    shaft = makeUnion(std::move(shaft), makeCamLobe(lobePose, 0.5, 0.2, 0.5, 0.2, 0.66, kSteel));
    shaft =
        makeUnion(std::move(shaft), makeCamLobe(lobePose, 0.5, 0.2, 0.5, -0.66, -0.2, kSteel));
    if (s.cutCamshaft) {
        shaft = makeDifference(std::move(shaft), makeHalfSpace({0, 0, 1}, 0.43, kCutRed), kCutRed);
    }
    return makeBounded({0, kShaftHeight, 0}, 2.7, std::move(shaft));
}

SolidPtr cutLifter(SolidPtr part, const ShotSetup& s) {
    if (!s.cutLifterTop) {
        return part;
    }
    return makeDifference(std::move(part), makeBox({}, {-2, -0.45, 0}, {2, 2, 2}, kCutRed),
                          kCutRed);
}

SolidPtr buildLifter(const ShotSetup& s) {
    const Pose axis{};
    SolidPtr body = makeUnion(makeCylinder(axis, 0.79, -1.5, -0.2, kTan),
                              makeCylinder(axis, 0.6, -1.85, -1.4, kTan));
    const Pose turned{rotationY(degrees(s.slotTurnDeg)), {}};
    for (double side : {-1.0, 1.0}) {
        const double inner = 0.186 * side;
        const double outer = 0.378 * side;
        body = makeDifference(std::move(body),
                              makeBox(turned, {std::min(inner, outer), -1.9, -1},
                                      {std::max(inner, outer), -1.55, 1}, kSlotBlack),
                              -1);
    }
    SolidPtr lifter = cutLifter(std::move(body), s);

    SolidPtr disc = makeCylinder(axis, 0.76, -0.1, 0.04, kTan);
    disc = makeUnion(std::move(disc),
                     makeIntersection(makeBox(axis, {-1, 0.0, -0.13}, {1, 0.085, 0.13}, kTan),
                                      makeCylinder(axis, 0.76, -0.2, 0.2, kTan)));
    lifter = makeUnion(std::move(lifter), cutLifter(std::move(disc), s));

    if (s.showSleeve) {
        SolidPtr sleeve = makeCylinder(axis, 1.0, -1.5, 0.0, kOlive);
        sleeve = makeDifference(std::move(sleeve), makeCylinder(axis, 0.8, -1.6, -0.2, kOlive),
                                -1);
        sleeve = makeDifference(std::move(sleeve), makeCylinder(axis, 0.78, -0.1, 0.2, kOlive),
                                -1);
        if (s.cutSleeve) {
            sleeve = makeDifference(std::move(sleeve),
                                    makeBox({}, {0, -3, 0}, {2, 3, 2}, kCutRed), kCutRed);
        }
        lifter = makeUnion(std::move(lifter), cutLifter(std::move(sleeve), s));
    }
    return makeBounded({0, -0.9, 0}, 1.6, std::move(lifter));
}

}  // namespace

bool isSceneFrame(int frame) { return frame >= 0 && frame <= 14; }

LifterShot::LifterShot(int frame) {
    const ShotSetup s = setupFor(frame);
    if (s.showCamshaft) {
        solids_.push_back(buildCamshaft(s));
    }
    solids_.push_back(buildLifter(s));

    const double az = degrees(s.azimuthDeg);
    const double el = degrees(s.elevationDeg);
    const Vec3 toEye{std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
    eye_ = s.target + toEye * s.distance;
    forward_ = -toEye;
    right_ = normalize(cross(forward_, s.upHint));
    up_ = cross(right_, forward_);
    halfHeight_ = std::tan(degrees(s.fovDeg) / 2.0);
    // Lights hang with the camera, so every view is lit from its upper left front.
    keyLight_ = normalize(right_ * -0.45 + up_ * 0.6 - forward_ * 0.65);
    fillLight_ = normalize(right_ * 0.8 + up_ * -0.1 - forward_ * 0.5);
}

bool LifterShot::inShadow(Vec3 point, Vec3 normal) const {
    const Ray ray{point + normal * 1e-5, keyLight_};
    SpanList spans;
    for (const SolidPtr& solid : solids_) {
        solid->intersect(ray, spans);
        for (int i = 0; i < spans.size(); ++i) {
            if (spans[i].exit.t > 1e-6) {
                return true;
            }
        }
    }
    return false;
}

LifterShot::Sample LifterShot::trace(double px, double py) const {
    constexpr double kWidth = 640.0;
    constexpr double kHeight = 480.0;
    const double sx = (2.0 * px / kWidth - 1.0) * halfHeight_ * (kWidth / kHeight);
    const double sy = (1.0 - 2.0 * py / kHeight) * halfHeight_;
    const Ray ray{eye_, normalize(forward_ + right_ * sx + up_ * sy)};

    Boundary nearest;
    nearest.t = 1e30;
    bool hit = false;
    SpanList spans;
    for (const SolidPtr& solid : solids_) {
        solid->intersect(ray, spans);
        for (int i = 0; i < spans.size(); ++i) {
            if (spans[i].enter.t > 1e-6) {
                if (spans[i].enter.t < nearest.t) {
                    nearest = spans[i].enter;
                    hit = true;
                }
                break;
            }
        }
    }
    Sample sample;
    if (!hit) {
        return sample;
    }
    Vec3 n = nearest.normal;
    if (dot(n, ray.dir) > 0.0) {
        n = -n;
    }
    const Vec3 point = ray.origin + ray.dir * nearest.t;
    const Finish& finish = kFinishes[static_cast<std::size_t>(nearest.material)];
    const Vec3 toViewer = -ray.dir;

    const double ambient = 0.24 + 0.06 * dot(n, up_);
    const double key = inShadow(point, n) ? 0.0 : std::max(0.0, dot(n, keyLight_));
    const double fill = 0.22 * std::max(0.0, dot(n, fillLight_));
    double specular = 0.0;
    if (key > 0.0) {
        const Vec3 half = normalize(keyLight_ + toViewer);
        specular = finish.specular * std::pow(std::max(0.0, dot(n, half)), finish.shininess);
    }
    const double diffuse = ambient + 0.78 * key + fill;
    sample.colour = finish.base * diffuse + Vec3{1, 1, 1} * specular;
    sample.material = nearest.material;
    sample.depth = nearest.t;
    return sample;
}

void LifterShot::drawRows(int rowBegin, int rowEnd, Image& image) const {
    // A rotated 2 x 2 pattern first; pixels on an edge or a highlight get a 4 x 4 grid instead.
    constexpr std::array<std::array<double, 2>, 4> kCoarse = {
        {{0.375, 0.125}, {0.875, 0.375}, {0.625, 0.875}, {0.125, 0.625}}};
    constexpr int kFine = 4;
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::array<Sample, 4> coarse;
            for (std::size_t i = 0; i < coarse.size(); ++i) {
                coarse[i] = trace(x + kCoarse[i][0], y + kCoarse[i][1]);
            }
            bool smooth = true;
            Vec3 sum;
            for (const Sample& s : coarse) {
                sum = sum + s.colour;
                const Vec3 d = s.colour - coarse[0].colour;
                if (s.material != coarse[0].material ||
                    std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) > 0.02 ||
                    std::abs(s.depth - coarse[0].depth) > 0.02 * coarse[0].depth) {
                    smooth = false;
                }
            }
            Vec3 colour = sum * 0.25;
            if (!smooth) {
                Vec3 fine;
                for (int sy = 0; sy < kFine; ++sy) {
                    for (int sx = 0; sx < kFine; ++sx) {
                        fine = fine + trace(x + (sx + 0.5) / kFine, y + (sy + 0.5) / kFine).colour;
                    }
                }
                colour = fine * (1.0 / (kFine * kFine));
            }
            setPixel(image, x, y, colour.x, colour.y, colour.z);
        }
    }
}
