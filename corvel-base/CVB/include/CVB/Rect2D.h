/// \class CVB::Rect2D
/// An axis-aligned rectangle in the plane for screen and layout regions, kept as its min and
/// max corners. The empty rectangle has NaN in both corners; the constructors from corners
/// keep what they are given, while xyxy() and xywh() order the corners.
/// \ingroup shapes
#pragma once

#include "CVB/MathForward.h"
#include "CVB/Vector2.h"

namespace CVB {

class Rect2D {
public:
    /// The empty rectangle.
    Rect2D() : m_min(Vector2::nan()), m_max(Vector2::nan()) {}
    /// From (0, 0) to wh.
    explicit Rect2D(const Vector2& wh) : m_min(0.0f, 0.0f), m_max(wh) {}
    /// The corners as passed, not reordered.
    Rect2D(const Vector2& min, const Vector2& max) : m_min(min), m_max(max) {}
    /// a merged with b.
    Rect2D(const Rect2D& a, const Rect2D& b) : Rect2D(a) { merge(b); }
    /// Reads the binary form that serialize writes.
    explicit Rect2D(BinaryInput& b);
    /// "Rect2D::xyxy"(x0, y0, x1, y1) or "Rect2D::xywh"(x, y, w, h); "Rect2D::empty" or
    /// "AABox2D::empty" with any entries. Otherwise the Any checks' ParseError.
    explicit Rect2D(const Any& any);

    /// The rectangle spanned by two points in any order.
    ///@{
    static Rect2D xyxy(float x0, float y0, float x1, float y1) { return xyxy(Vector2(x0, y0), Vector2(x1, y1)); }
    static Rect2D xyxy(const Vector2& a, const Vector2& b) { return Rect2D(a.min(b), a.max(b)); }
    ///@}
    /// xyxy(x, y, x + w, y + h): a negative size extends the other way.
    ///@{
    static Rect2D xywh(float x, float y, float w, float h) { return xyxy(x, y, x + w, y + h); }
    static Rect2D xywh(const Vector2& xy, const Vector2& wh) { return xywh(xy.x, xy.y, wh.x, wh.y); }
    ///@}
    /// The empty rectangle: both corners NaN.
    static Rect2D empty() { return Rect2D(); }
    /// Both corners at (+inf, +inf).
    static Rect2D inf() { return xyxy(Vector2::inf(), Vector2::inf()); }

    /// Whether both corners are NaN.
    bool isEmpty() const { return m_min.isNaN() && m_max.isNaN(); }
    /// Whether both corners are finite.
    bool isFinite() const { return m_min.isFinite() && m_max.isFinite(); }

    /// The low x.
    float x0() const { return m_min.x; }
    /// The low y.
    float y0() const { return m_min.y; }
    /// The high x.
    float x1() const { return m_max.x; }
    /// The high y.
    float y1() const { return m_max.y; }
    /// The low corner.
    Vector2 x0y0() const { return m_min; }
    /// The corner (high x, low y).
    Vector2 x1y0() const { return Vector2(m_max.x, m_min.y); }
    /// The corner (low x, high y).
    Vector2 x0y1() const { return Vector2(m_min.x, m_max.y); }
    /// The high corner.
    Vector2 x1y1() const { return m_max; }
    /// Sizes are 0 for the empty rectangle.
    float width() const { return isEmpty() ? 0.0f : m_max.x - m_min.x; }
    /// The height; 0 for the empty rectangle.
    float height() const { return isEmpty() ? 0.0f : m_max.y - m_min.y; }
    /// Width and height; zero for the empty rectangle.
    Vector2 wh() const { return isEmpty() ? Vector2(0.0f, 0.0f) : m_max - m_min; }
    /// wh().
    Vector2 extent() const { return wh(); }
    /// The midpoint of the corners.
    Vector2 center() const { return (m_min + m_max) * 0.5f; }
    /// width() times height().
    float area() const { return width() * height(); }
    /// Corner i mod 4 counter-clockwise from the min corner: (x0, y0), (x1, y0), (x1, y1),
    /// (x0, y1). Negative i counts backwards, so corner(-1) is corner(3).
    Vector2 corner(int i) const;

    /// Inclusive containment.
    ///@{
    bool contains(const Vector2& p) const {
        return p.x >= m_min.x && p.y >= m_min.y && p.x <= m_max.x && p.y <= m_max.y;
    }
    bool contains(const Rect2D& r) const {
        return r.m_min.x >= m_min.x && r.m_min.y >= m_min.y && r.m_max.x <= m_max.x && r.m_max.y <= m_max.y;
    }
    ///@}
    /// Overlap with non-zero area. With unorderedCorners set, the corners of both rectangles
    /// are ordered first, for rectangles built by the corner constructor with min and max
    /// swapped. Empty rectangles never overlap.
    bool intersects(const Rect2D& r, bool unorderedCorners = false) const;
    /// Overlap or a shared edge or corner; unorderedCorners as for intersects().
    bool intersectsOrTouches(const Rect2D& r, bool unorderedCorners = false) const;
    /// The overlap, or the empty rectangle when they do not overlap with non-zero area.
    Rect2D intersect(const Rect2D& r) const;

    /// Grows to the union; an empty side leaves the other.
    void merge(const Rect2D& r);
    /// Grows to include p; the empty rectangle becomes the point p.
    void add(const Vector2& p);
    /// Stores the corners as given.
    void replace(const Vector2& min, const Vector2& max) {
        m_min = min;
        m_max = max;
    }

    /// Both corners floored; the empty rectangle stays empty.
    Rect2D floor() const { return isEmpty() ? *this : Rect2D(m_min.floor(), m_max.floor()); }
    /// Applied to both corners and reordered, so a negative scale keeps min <= max.
    ///@{
    Rect2D operator*(float s) const { return xyxy(m_min * s, m_max * s); }
    Rect2D operator*(const Vector2& s) const { return xyxy(m_min * s, m_max * s); }
    ///@}
    /// Both corners divided by s, then reordered as by xyxy.
    ///@{
    Rect2D operator/(float s) const { return xyxy(m_min / s, m_max / s); }
    Rect2D operator/(const Vector2& s) const { return xyxy(m_min / s, m_max / s); }
    ///@}
    /// Both corners moved by v.
    Rect2D operator+(const Vector2& v) const { return xyxy(m_min + v, m_max + v); }
    /// Both corners moved by -v.
    Rect2D operator-(const Vector2& v) const { return xyxy(m_min - v, m_max - v); }
    /// Both corners interpolated towards r's.
    Rect2D lerp(const Rect2D& r, float t) const { return Rect2D(m_min.lerp(r.m_min, t), m_max.lerp(r.m_max, t)); }
    /// Every side moved inwards by d.
    Rect2D border(float d) const;
    /// Every side moved outwards by d; an axis that would turn inside out collapses at its
    /// centre.
    Rect2D expand(float d) const;
    /// The largest rectangle of aspect ratio ww : hh centred in this one.
    Rect2D largestCenteredSubRect(float ww, float hh) const;
    /// A uniformly distributed point inside, from the C library's generator.
    Vector2 randomPoint() const;

    /// Exact on both corners; all empty rectangles are equal to one another.
    bool operator==(const Rect2D& r) const;
    /// !(*this == r).
    bool operator!=(const Rect2D& r) const { return !(*this == r); }

    /// Rect2D::empty() for the empty rectangle, else Rect2D::xywh(x0, y0, width, height).
    Any toAny() const;
    /// The min then the max corner: 16 bytes.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    Vector2 m_min;
    Vector2 m_max;
};

}  // namespace CVB
