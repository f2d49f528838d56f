// Reads the planes, bounding volumes and the other shapes from arbitrary bytes and puts what
// comes out through culling, containment, bounds and the frame transforms. Input layout: a
// mode byte, then the data. Mode bit 2 parses the data as Any text and builds every type
// with an Any form from the value and from each of its elements; otherwise the data is binary
// with bit 0 picking big-endian, and each byte of a type script (the low nibbles of the data,
// read from its start) picks the next type to read from the same stream.
// A read either succeeds or throws the reader's documented error; everything computed from
// what it read must finish without touching memory outside the objects.
#include "CVB/AABox.h"
#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/Box.h"
#include "CVB/Capsule.h"
#include "CVB/CoordinateFrame.h"
#include "CVB/Cylinder.h"
#include "CVB/Frustum.h"
#include "CVB/Line.h"
#include "CVB/LineSegment.h"
#include "CVB/ParseError.h"
#include "CVB/Plane.h"
#include "CVB/Ray.h"
#include "CVB/Rect2D.h"
#include "CVB/Sphere.h"
#include "CVB/Triangle.h"
#include "any_fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace CVB;

using anyfuzz::check;

volatile float g_sink;

void consume(float f) {
    g_sink = f;
}

// A frame that turns and moves, and a six-plane box of planes to cull against.
const CoordinateFrame& frame() {
    static const CoordinateFrame f = CoordinateFrame::fromXYZYPRDegrees(1, -2, 3, 30, 40, 50);
    return f;
}

const Array<Plane>& planes() {
    static const Array<Plane> list = [] {
        Array<Plane> out;
        for (int a = 0; a < 3; ++a) {
            Vector3 n;
            n[a] = 1.0f;
            out.append(Plane(n, -n * 10.0f));
            out.append(Plane(-n, n * 10.0f));
        }
        return out;
    }();
    return list;
}

// A culled volume names one of the planes; one that is not names none.
void checkCull(bool culled, int index) {
    check(culled ? (index >= 0 && index < static_cast<int>(planes().size())) : index == -1);
}

void exercise(const AABox& b) {
    int index = -1;
    std::uint32_t childMask = 0;
    const bool masked = b.culledBy(planes(), index, 0x2Du, childMask);
    checkCull(masked, index);
    check((childMask & ~0x2Du) == 0);
    const bool unmasked = b.culledBy(planes(), index);
    checkCull(unmasked, index);
    consume(static_cast<float>(b.culledByFast(planes())) + b.area() + b.volume() + b.corner(5).x);
    AABox low, high, moved;
    b.split(1, 0.5f, low, high);
    frame().toWorldSpace(b, moved);
    Sphere s;
    b.getBounds(s);
    consume(low.hi.y + high.lo.y + moved.lo.z + s.radius + static_cast<float>(b.intersects(s)));
    consume(static_cast<float>(b.contains(Ray(b.lo, Vector3(0.6f, 0.0f, 0.8f)))) + b.intersect(low).lo.x);
    // The Any form gives back the same box wherever it can hold it.
    if (b.isFinite()) {
        check(AABox(b.toAny()) == b);
    }
}

void exercise(const Box& b) {
    int index = -1;
    std::uint32_t childMask = 0;
    const bool masked = b.culledBy(planes(), index, 0xFFFFFFFFu, childMask);
    checkCull(masked, index);
    const bool unmasked = b.culledBy(planes(), index);
    checkCull(unmasked, index);
    AABox bounds;
    b.getBounds(bounds);
    Vector3 v[4];
    b.getFaceCorners(3, v[0], v[1], v[2], v[3]);
    const Box moved = frame().toWorldSpace(b);
    const Box back = frame().toObjectSpace(moved);
    consume(bounds.lo.x + v[2].y + back.center().z + static_cast<float>(b.contains(frame().translation)));
    consume((b * 2.0f).area() + b.axis(1).x + b.extent().z + b.localFrame().translation.x);
    try {
        consume(Box(b.toAny()).volume());
    } catch (const ParseError&) {
        // A local frame that does not read back (a NaN rotation) is the frame reader's to refuse.
    }
}

void exercise(const Sphere& s) {
    int index = -1;
    std::uint32_t childMask = 0;
    const bool masked = s.culledBy(planes(), index, 0x3Fu, childMask);
    checkCull(masked, index);
    // A sphere with an unbounded or NaN radius leaves the index as it was.
    index = -1;
    const bool unmasked = s.culledBy(planes(), index);
    checkCull(unmasked, index);
    Sphere merged = s;
    merged.merge(Sphere(Vector3(1, 2, 3), 1.0f));
    AABox bounds;
    s.getBounds(bounds);
    consume(merged.radius + bounds.hi.x + s.volume() + s.area() + frame().toWorldSpace(s).center.y);
    consume(static_cast<float>(s.contains(Vector3::zero())) + static_cast<float>(s.intersects(merged)));
    check(s.toString().size() < 200);
}

void exercise(const Plane& p) {
    const Plane w = frame().toWorldSpace(p);
    const Plane o = frame().toObjectSpace(p);
    float a, b, c, d;
    p.getEquation(a, b, c, d);
    consume(w.distance + o.normal.x + Plane::fromEquation(a, b, c, d).distance);
    check(p.toString().size() < 200);
    Frustum f;
    Frustum::Face face;
    face.plane = p;
    f.faceArray.append(face);
    f.vertexPos.append(Vector4(p.normal, 0.0f));
    consume(frame().toWorldSpace(f).faceArray[0].plane.distance);
}

void readBinary(BinaryInput& in, const std::uint8_t* script, std::size_t scriptLength) {
    for (std::size_t i = 0; i < scriptLength; ++i) {
        switch (script[i] & 0x0F) {
            case 0: exercise(Plane(in)); break;
            case 1: exercise(AABox(in)); break;
            case 2: exercise(Box(in)); break;
            case 3: exercise(Sphere(in)); break;
            case 4: {
                const Ray r(in);
                exercise(AABox(r.origin(), r.origin() + r.direction()));
                consume(frame().toObjectSpace(frame().toWorldSpace(r)).invDirection().x);
                break;
            }
            case 5: {
                const Triangle t(in);
                consume(frame().toWorldSpace(t).area() + frame().toObjectSpace(t).normal().x);
                break;
            }
            case 6: {
                const Cylinder c(in);
                consume(frame().toWorldSpace(c).center().y);
                break;
            }
            case 7: {
                const Capsule c(in);
                consume(frame().toWorldSpace(c).center().z);
                break;
            }
            case 8: {
                const Line l(in);
                consume(l.closestPoint(Vector3(1, 2, 3)).x);
                break;
            }
            case 9: {
                const LineSegment s(in);
                consume(s.closestPoint(Vector3(1, 2, 3)).y);
                break;
            }
            case 10: {
                const Rect2D r(in);
                consume(r.area() + r.corner(2).x);
                break;
            }
            default: {
                const Sphere s(in);
                exercise(AABox(s.center));
                break;
            }
        }
    }
}

// Each type's reader either succeeds or raises a ParseError.
void readAll(const Any& any) {
    const auto attempt = [&any](auto read) {
        try {
            read(any);
        } catch (const ParseError&) {
        }
    };
    attempt([](const Any& a) { exercise(Plane(a)); });
    attempt([](const Any& a) { exercise(AABox(a)); });
    attempt([](const Any& a) { exercise(Box(a)); });
    attempt([](const Any& a) { exercise(Sphere(a)); });
    attempt([](const Any& a) { consume(Rect2D(a).area()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::uint8_t* rest = data + 1;
    const std::size_t length = size - 1;
    try {
        if ((mode & 4) != 0) {
            anyfuzz::readValuesFromText(rest, length, readAll);
        } else {
            BinaryInput in(rest, static_cast<std::int64_t>(length), (mode & 1) != 0 ? ENDIAN_BIG : ENDIAN_LITTLE);
            // Every read takes at least 16 bytes, so one more read than that always ends in
            // the past-the-end error.
            readBinary(in, rest, std::min(length, length / 16 + 1));
        }
    } catch (const char*) {
        // The binary reader's past-the-end error.
    } catch (const ParseError&) {
        // The Any text reader's errors.
    } catch (const std::string&) {
        // The tokenizer's error for a character that starts no token.
    }
    return 0;
}
