/*
 * Implements an axis-aligned 2D rectangle kept as a minimum and a maximum corner. The overlap
 * tests and the set operations compare those corners directly and so expect them in order; the two
 * tests can order them first on request. An empty rectangle is a separate state that merging,
 * adding points, equality and text output check before they use the corners.
 */
#include "CVB/Rect2D.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "ShapeSupport.h"

namespace CVB {

namespace {

// r with its corners ordered per axis; NaN stays NaN.
Rect2D ordered(const Rect2D& r) {
    if (r.isEmpty()) {
        return r;
    }
    const Vector2 a = r.x0y0();
    const Vector2 b = r.x1y1();
    // Each axis is ordered by itself: corners (3, 1) and (0, 2) become (0, 1) and (3, 2).
    return Rect2D(Vector2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y),
                  Vector2(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y));
}

}  // namespace

Rect2D::Rect2D(BinaryInput& b) {
    deserialize(b);
}

Rect2D::Rect2D(const Any& any) {
    const std::string& name = any.name();
    // Handled before the size check because toAny writes an empty rectangle as an array with no
    // elements.
    if (name == "Rect2D::empty" || name == "AABox2D::empty") {
        *this = empty();
        return;
    }
    any.verifyName("Rect2D::xyxy", "Rect2D::xywh");
    any.verifyType(Any::ARRAY);
    any.verifySize(4);
    const float a = any[0];
    const float b = any[1];
    const float c = any[2];
    const float d = any[3];
    *this = name == "Rect2D::xywh" ? xywh(a, b, c, d) : xyxy(a, b, c, d);
}

// Indices go round the outline, so neighbours share an edge, and they wrap: -1 becomes 3, the
// corner (min x, max y).
Vector2 Rect2D::corner(int i) const {
    // Euclidean modulo: C++'s % keeps the sign of i.
    switch (((i % 4) + 4) % 4) {
    case 0:
        return m_min;
    case 1:
        return Vector2(m_max.x, m_min.y);
    case 2:
        return m_max;
    default:
        return Vector2(m_min.x, m_max.y);
    }
}

bool Rect2D::intersects(const Rect2D& r, bool unorderedCorners) const {
    if (unorderedCorners) {
        return ordered(*this).intersects(ordered(r));
    }
    // Strict comparisons: rectangles that only share an edge, such as x spans 0 to 1 and 1 to 2,
    // do not intersect. intersectsOrTouches accepts them.
    return r.m_max.x > m_min.x && r.m_max.y > m_min.y && m_max.x > r.m_min.x && m_max.y > r.m_min.y;
}

bool Rect2D::intersectsOrTouches(const Rect2D& r, bool unorderedCorners) const {
    if (unorderedCorners) {
        return ordered(*this).intersectsOrTouches(ordered(r));
    }
    return r.m_max.x >= m_min.x && r.m_max.y >= m_min.y && m_max.x >= r.m_min.x && m_max.y >= r.m_min.y;
}

Rect2D Rect2D::intersect(const Rect2D& r) const {
    // Without this test, disjoint rectangles would yield crossed corners. Rectangles that merely
    // touch also give empty, not one of zero area.
    if (!intersects(r)) {
        return empty();
    }
    return xyxy(m_min.max(r.m_min), m_max.min(r.m_max));
}

void Rect2D::merge(const Rect2D& r) {
    // An empty operand adds nothing: the result is the other rectangle.
    if (isEmpty()) {
        *this = r;
    } else if (!r.isEmpty()) {
        m_min = m_min.min(r.m_min);
        m_max = m_max.max(r.m_max);
    }
}

void Rect2D::add(const Vector2& p) {
    if (isEmpty()) {
        // The first point gives a rectangle of zero size at p, which later points stretch.
        m_min = p;
        m_max = p;
    } else {
        m_min = m_min.min(p);
        m_max = m_max.max(p);
    }
}

Rect2D Rect2D::border(float d) const {
    // A positive d moves each side inwards: 0 to 10 with d = 2 becomes 2 to 2 + 10 - 4 = 8. Unlike
    // in expand, the size is not clamped.
    return xyxy(x0() + d, y0() + d, x0() + d + width() - 2.0f * d, y0() + d + height() - 2.0f * d);
}

Rect2D Rect2D::expand(float d) const {
    float x = x0() - d;
    float y = y0() - d;
    float w = width() + 2.0f * d;
    float h = height() + 2.0f * d;
    // A negative d can shrink past nothing; the axis then collapses onto its centre. Width 4 with
    // d = -3 gives w = -2, so x becomes x0 + 2 and w becomes 0.
    if (w < 0.0f) {
        x = x0() + width() / 2.0f;
        w = 0.0f;
    }
    if (h < 0.0f) {
        y = y0() + height() / 2.0f;
        h = 0.0f;
    }
    return xyxy(x, y, x + w, y + h);
}

Rect2D Rect2D::largestCenteredSubRect(float ww, float hh) const {
    // A ratio of 0 : 0, inf : inf or one of mixed signs has no rectangle.
    if (!(hh / ww >= 0.0f)) {
        return empty();
    }
    const float w = width();
    const float h = height();
    // The width is the limit when the wanted shape is flatter than this one. A 4 by 4 rectangle
    // asked for 2 : 1 has 0.5 < 1, so the height is 4 * 1 / 2 = 2, placed 1 above y0.
    if (hh / ww < h / w) {
        const float newHeight = w * hh / ww;
        return xywh(x0(), y0() + (h - newHeight) / 2.0f, w, newHeight);
    }
    const float newWidth = h * ww / hh;
    return xywh(x0() + (w - newWidth) / 2.0f, y0(), newWidth, h);
}

Vector2 Rect2D::randomPoint() const {
    // Drawn into named variables to fix the order of the draws, which function arguments would
    // leave unspecified.
    const float u = _internal::unitRand();
    const float v = _internal::unitRand();
    return Vector2(x0() + u * width(), y0() + v * height());
}

bool Rect2D::operator==(const Rect2D& r) const {
    // Decided before the corners are compared, so two empty rectangles are equal whatever their
    // corners hold.
    if (isEmpty() || r.isEmpty()) {
        return isEmpty() && r.isEmpty();
    }
    return m_min == r.m_min && m_max == r.m_max;
}

Any Rect2D::toAny() const {
    if (isEmpty()) {
        return Any(Any::ARRAY, "Rect2D::empty");
    }
    Any any(Any::ARRAY, "Rect2D::xywh");
    any.append(x0(), y0(), width(), height());
    return any;
}

void Rect2D::serialize(BinaryOutput& b) const {
    m_min.serialize(b);
    m_max.serialize(b);
}

void Rect2D::deserialize(BinaryInput& b) {
    m_min.deserialize(b);
    m_max.deserialize(b);
}

}  // namespace CVB
