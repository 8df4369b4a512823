#include "scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sequence/frame_sequence.hpp"

namespace {

enum Material : int { kSteel, kOlive, kTan, kCutRed, kSlotBlack, kMaterialCount };

struct Finish {
    Vec3 base;
    double specular;
    double shininess;
    double mirror;  // share of the studio surroundings reflected, for polished metal
    double flat;    // share of the colour shown unshaded, so section faces read as flat paint
};

constexpr std::array<Finish, kMaterialCount> kFinishes = {{
    {{0.50, 0.51, 0.54}, 0.5, 90.0, 0.2, 0.0},   // steel
    {{0.38, 0.46, 0.12}, 0.25, 24.0, 0.0, 0.0},  // olive-green sleeve
    {{0.86, 0.70, 0.47}, 0.18, 16.0, 0.0, 0.0},  // tan body and disc
    {{0.85, 0.09, 0.06}, 0.10, 12.0, 0.0, 0.4},  // section faces
    {{0.03, 0.03, 0.03}, 0.05, 8.0, 0.0, 0.0},   // slots
}};

// How far the model is taken apart in a frame.
constexpr unsigned kCutCam = 1;     // outer half of the near lobe off
constexpr unsigned kCutTop = 2;     // near quarter of the disc and the sleeve's top off
constexpr unsigned kCutSleeve = 4;  // near quarter of the sleeve off down its length
constexpr unsigned kCutBody = 8;    // near quarter of the inner body off as well
constexpr unsigned kNoCamshaft = 16;
constexpr unsigned kNoSleeve = 32;
constexpr unsigned kOpen = kCutCam | kCutTop | kCutSleeve | kCutBody;
// From beneath the lobes show only through the opened quarter of the lifter, so there the near
// lobe is left whole: its turn is what those frames are about.
constexpr unsigned kOpenBeneath = kCutTop | kCutSleeve | kCutBody;

// What a frame shows of the model: the turn of the cams and of the lifter, and which parts are
// cut open or left out.
struct ShotSetup {
    double camTurnDeg;   // direction of the cam noses in the xy plane, from +x
    double slotTurnDeg;  // turn of the lifter (and so its slots) about its axis
    unsigned look;       // kCut... and kNo... flags
};

// The parts are cut open over the first frames, the cams turn while the lifter is seen from
// beneath, then the cams and the sleeve are taken away. From beneath, the noses go down towards
// the disc in even 8-degree steps and stop at -45, where a nose just touches the disc: any
// further and it would sink into it. Seen along the axis a lobe turning about the shaft only
// changes its foreshortening; with the noses below the shaft its lower flanks turn towards the
// camera, so that each step shows.
constexpr std::array<ShotSetup, 15> kShots = {{
    {110, 0, 0},
    {110, 0, kCutCam | kCutTop},
    {110, 0, kOpen & ~kCutBody},
    {110, 0, kOpen & ~kCutBody},
    {110, 0, kOpen & ~kCutBody},
    {110, 0, kOpen & ~kCutBody},
    {110, 0, kOpen & ~kCutBody},
    {-13, -25, kOpenBeneath},
    {-13, 72, kOpenBeneath},
    {-21, 72, kOpenBeneath},
    {-29, 72, kOpenBeneath},
    {-37, 72, kOpenBeneath},
    {-45, 72, kOpenBeneath},
    {110, 0, kCutCam | kCutTop | kCutSleeve | kNoCamshaft},
    {110, 0, kNoCamshaft | kNoSleeve},
}};

// A viewpoint on the lifter: angles about the lifter's axis (y) and above or below its top.
struct View {
    double azimuthDeg;    // direction about the lifter axis; 0 looks from +z, 90 from +x
    double elevationDeg;  // above (+) or below (-) the lifter top's plane
    double distance;      // from the target, lifter radii
    Vec3 target;
    double rollDeg;  // turn of the picture about the view axis, counter-clockwise
    double fovDeg;   // vertical field of view
    double targetX;  // where the target appears in the picture, pixels
    double targetY;
};

// The camera path: one view from above the side while the parts are cut open (frames 0 to 2),
// then even steps lower and further around until it looks up the axis from beneath (frame 7),
// where it stays while the cams turn; for 13 and 14 it looks straight up the axis. The view
// from beneath ends up facing the opened quarter (30 to 120 degrees about the axis) and leans
// just far enough off the axis that the lobes stand out above the lifter's cut rim.
constexpr int kSwingFirst = 2;
constexpr int kSwingLast = 7;
constexpr View kSideView{45, 22, 12.0, {0, -0.35, 0}, 0, 18, 320, 240};
constexpr View kBeneathView{75, -80, 12.0, {0, -0.6, 0}, 5, 11, 320, 240};
constexpr View kEndOnView{0, -90, 9.0, {0, -1.0, 0}, 0, 12.53, 322.5, 226.5};

double mix(double a, double b, double t) { return a + (b - a) * t; }

View viewForFrame(int frame) {
    if (frame <= kSwingFirst) {
        return kSideView;
    }
    if (frame >= 13) {
        return kEndOnView;
    }
    const double t =
        std::min(1.0, static_cast<double>(frame - kSwingFirst) / (kSwingLast - kSwingFirst));
    const View& a = kSideView;
    const View& b = kBeneathView;
    return {mix(a.azimuthDeg, b.azimuthDeg, t), mix(a.elevationDeg, b.elevationDeg, t),
            mix(a.distance, b.distance, t),     a.target + (b.target - a.target) * t,
            mix(a.rollDeg, b.rollDeg, t),       mix(a.fovDeg, b.fovDeg, t),
            mix(a.targetX, b.targetX, t),       mix(a.targetY, b.targetY, t)};
}

// Local y of a cylinder along world z: columns are local x, y, z in world space.
const Mat3 kAlongZ{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
// Local y along world -z, and along world -y: the same cones then bevel the other end.
const Mat3 kAlongMinusZ{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
const Mat3 kUpsideDown{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

// A cylinder about the local y axis of `pose`, from y0 to y1, with its rims bevelled by
// `bevel` at 45 degrees (machined parts catch the light on their edges).
SolidPtr makeBevelledCylinder(const Pose& pose, const Mat3& flipped, double radius, double y0,
                              double y1, double bevel, int material) {
    SolidPtr part = makeCylinder(pose, radius, y0, y1, material);
    part = makeIntersection(std::move(part), makeCone(pose, y1 + radius - bevel, 1.0, material));
    return makeIntersection(std::move(part),
                            makeCone({flipped, pose.origin}, -y0 + radius - bevel, 1.0, material));
}

constexpr double kShaftHeight = 0.595;  // base circle just clear of the disc's step

SolidPtr buildCamshaft(const ShotSetup& s) {
    const Pose lobePose{rotationZ(degrees(s.camTurnDeg)), {0, kShaftHeight, 0}};
    SolidPtr lobes = makeUnion(makeCamLobe(lobePose, 0.5, 0.2, 0.5, 0.2, 0.66, kSteel),
                               makeCamLobe(lobePose, 0.5, 0.2, 0.5, -0.66, -0.2, kSteel));
    if (s.look & kCutCam) {
        // The outer half of the near lobe comes off; the shaft itself stays whole.
        lobes = makeDifference(std::move(lobes), makeHalfSpace({0, 0, 1}, 0.43, kCutRed), kCutRed);
    }
    const Pose shaftPose{kAlongZ, {0, kShaftHeight, 0}};
    SolidPtr shaft = makeBevelledCylinder(shaftPose, kAlongMinusZ, 0.25, -0.9, 1.8, 0.03, kSteel);
    // A bearing journal on the near side of the lobe pair.
    shaft = makeUnion(std::move(shaft),
                      makeBevelledCylinder(shaftPose, kAlongMinusZ, 0.36, 1.2, 1.55, 0.03, kSteel));
    return makeBounded({0, kShaftHeight, 0}, 2.3, makeUnion(std::move(shaft), std::move(lobes)));
}

// The quarter of the lifter that the sections take away: directions about the axis from 30
// degrees before +x to 60 degrees past it, towards +z, so one cut face looks at the first
// camera and the other is seen edge on.
SolidPtr cutWedge() {
    const double from = degrees(-30.0);
    const double to = degrees(60.0);
    return makeIntersection(makeHalfSpace({-std::sin(from), 0, std::cos(from)}, 0.0, kCutRed),
                            makeHalfSpace({std::sin(to), 0, -std::cos(to)}, 0.0, kCutRed));
}

// Takes the wedge out of the lifter's top: the disc and the sleeve's top wall.
SolidPtr cutLifterTop(SolidPtr part, const ShotSetup& s) {
    if (!(s.look & kCutTop)) {
        return part;
    }
    return makeDifference(std::move(part),
                          makeIntersection(cutWedge(), makeHalfSpace({0, 1, 0}, -0.2, kCutRed)),
                          kCutRed);
}

constexpr double kSleeveBottom = -1.5;
constexpr double kBodyRadius = 0.62;
constexpr double kBodyBottom = -1.68;

SolidPtr buildLifter(const ShotSetup& s) {
    const Pose axis{};
    // Inner body: stands in the sleeve's bore and reaches out below it; its end face carries
    // two parallel slots with a bar between them.
    SolidPtr lifter =
        makeBevelledCylinder(axis, kUpsideDown, kBodyRadius, kBodyBottom, -0.2, 0.03, kTan);
    const Pose turned{rotationY(degrees(s.slotTurnDeg)), {}};
    for (double side : {-1.0, 1.0}) {
        const double inner = 0.31 * kBodyRadius * side;
        const double outer = 0.63 * kBodyRadius * side;
        lifter =
            makeDifference(std::move(lifter),
                           makeBox(turned, {std::min(inner, outer), kBodyBottom - 0.1, -1},
                                   {std::max(inner, outer), kBodyBottom + 0.28, 1}, kSlotBlack),
                           -1);
    }
    if (s.look & kCutBody) {
        lifter = makeDifference(std::move(lifter), cutWedge(), kCutRed);
    }

    // The disc in the sleeve's top, with a raised step across it that the lobes ride on.
    SolidPtr disc = makeBevelledCylinder(axis, kUpsideDown, 0.76, -0.1, 0.04, 0.015, kTan);
    disc = makeUnion(std::move(disc),
                     makeIntersection(makeBox(axis, {-0.15, 0.0, -1}, {0.15, 0.09, 1}, kTan),
                                      makeCylinder(axis, 0.76, -0.2, 0.2, kTan)));
    lifter = makeUnion(std::move(lifter), cutLifterTop(std::move(disc), s));

    if (!(s.look & kNoSleeve)) {
        SolidPtr sleeve =
            makeBevelledCylinder(axis, kUpsideDown, 1.0, kSleeveBottom, 0.0, 0.04, kOlive);
        sleeve = makeDifference(std::move(sleeve),
                                makeCylinder(axis, 0.8, kSleeveBottom - 0.1, -0.2, kOlive), -1);
        sleeve = makeDifference(std::move(sleeve), makeCylinder(axis, 0.78, -0.1, 0.2, kOlive), -1);
        if (s.look & kCutSleeve) {
            sleeve = makeDifference(std::move(sleeve), cutWedge(), kCutRed);
        }
        lifter = makeUnion(std::move(lifter), cutLifterTop(std::move(sleeve), s));
    }
    return makeBounded({0, -0.8, 0}, 1.5, std::move(lifter));
}

}  // namespace

bool isSceneFrame(int frame) { return frame >= 0 && frame <= 14; }

Camera cameraForFrame(int frame) {
    const View v = viewForFrame(frame);
    const double az = degrees(v.azimuthDeg);
    const double el = degrees(v.elevationDeg);
    const Vec3 toEye{std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
    Camera camera;
    camera.eye = v.target + toEye * v.distance;
    camera.forward = -toEye;
    // Up on screen is the lifter axis as seen; looking straight along the axis, it is the
    // horizontal direction that the axis would lean to if the camera rose a little.
    const bool alongAxis = std::abs(v.elevationDeg) > 89.9;
    const Vec3 upHint =
        alongAxis ? Vec3{std::sin(az), 0, std::cos(az)} * -std::copysign(1.0, v.elevationDeg)
                  : Vec3{0, 1, 0};
    const Vec3 right = normalize(cross(camera.forward, upHint));
    const Vec3 up = cross(right, camera.forward);
    const double roll = degrees(v.rollDeg);
    camera.right = right * std::cos(roll) + up * std::sin(roll);
    camera.up = up * std::cos(roll) - right * std::sin(roll);
    camera.halfHeight = std::tan(degrees(v.fovDeg) / 2.0);
    camera.centreX = v.targetX;
    camera.centreY = v.targetY;
    return camera;
}

LifterShot::LifterShot(int frame) {
    const ShotSetup& s = kShots[static_cast<std::size_t>(frame)];
    if (!(s.look & kNoCamshaft)) {
        solids_.push_back(buildCamshaft(s));
    }
    solids_.push_back(buildLifter(s));

    const Camera camera = cameraForFrame(frame);
    eye_ = camera.eye;
    forward_ = camera.forward;
    right_ = camera.right;
    up_ = camera.up;
    halfHeight_ = camera.halfHeight;
    centreX_ = camera.centreX;
    centreY_ = camera.centreY;
    // Lights hang with the camera, so every view is lit from its upper right front.
    keyLight_ = normalize(right_ * 0.35 + up_ * 0.5 - forward_ * 0.8);
    fillLight_ = normalize(right_ * -0.8 + up_ * -0.1 - forward_ * 0.5);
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
    constexpr double kHeight = kFramePixelsHigh;
    const double sx = 2.0 * (px - centreX_) / kHeight * halfHeight_;
    const double sy = 2.0 * (centreY_ - py) / kHeight * halfHeight_;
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

    const double ambient = 0.28 + 0.06 * dot(n, up_);
    // Shadowed faces keep a little of the key light, as if lit by the room around.
    double key = std::max(0.0, dot(n, keyLight_));
    double specular = 0.0;
    if (key > 0.0) {
        if (inShadow(point, n)) {
            key *= 0.45;
        } else {
            const Vec3 half = normalize(keyLight_ + toViewer);
            specular = finish.specular * std::pow(std::max(0.0, dot(n, half)), finish.shininess);
        }
    }
    const double fill = 0.22 * std::max(0.0, dot(n, fillLight_));
    const double diffuse = ambient + 0.85 * key + fill;
    // A faint glow where surfaces turn away from the viewer keeps outlines readable on black.
    const double rim = 0.22 * std::pow(1.0 - std::max(0.0, dot(n, toViewer)), 3.0);
    // Studio surroundings for the metal: a bright ceiling fading to a dark floor.
    const Vec3 mirrored = ray.dir - n * (2.0 * dot(ray.dir, n));
    const double studio =
        0.1 + 0.7 * std::pow(std::clamp(0.5 + 0.5 * dot(mirrored, up_), 0.0, 1.0), 2.0);
    const double shade = (1.0 - finish.flat) * (diffuse + rim) + finish.flat;
    sample.colour = finish.base * shade * (1.0 - finish.mirror) +
                    Vec3{1, 1, 1} * (specular + 0.3 * rim + finish.mirror * studio);
    sample.material = nearest.material;
    sample.depth = nearest.t;
    return sample;
}

void LifterShot::drawRows(int rowBegin, int rowEnd, Picture& image) const {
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
