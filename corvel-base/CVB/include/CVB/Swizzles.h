/// \file
/// The swizzles of the small vector types: every ordered choice of two, three or four of a
/// type's components as a new vector (v.zyx(), v.xxyy() ...), for types of two (x, y), three
/// (x, y, z) and four (x, y, z, w) components. Derived is the type that owns the components and
/// derives from the matching template; the vector types stay template parameters so that this
/// header needs only their declarations and the bodies are made where a swizzle is used. Base,
/// if given, is the class that holds the components: the swizzles sit between it and Derived, so
/// that they hide any selections of the same names that Base has.
/// \ingroup math
#pragma once

#include "CVB/MathForward.h"

namespace CVB {

/// The default Base of the swizzle templates: holds nothing.
/// \ingroup math
struct NoSwizzleBase {};

/// The swizzles of a type with the components x, y, inherited by that type (Derived).
/// \ingroup math
template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles2 : public Base {
public:
    using Base::Base;

    /// (x, x)
    V2 xx() const { return V2(s().x, s().x); }
    /// (x, y)
    V2 xy() const { return V2(s().x, s().y); }
    /// (y, x)
    V2 yx() const { return V2(s().y, s().x); }
    /// (y, y)
    V2 yy() const { return V2(s().y, s().y); }
    /// (x, x, x)
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    /// (x, x, y)
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    /// (x, y, x)
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    /// (x, y, y)
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    /// (y, x, x)
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    /// (y, x, y)
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    /// (y, y, x)
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    /// (y, y, y)
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    /// (x, x, x, x)
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    /// (x, x, x, y)
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    /// (x, x, y, x)
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    /// (x, x, y, y)
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    /// (x, y, x, x)
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    /// (x, y, x, y)
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    /// (x, y, y, x)
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    /// (x, y, y, y)
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    /// (y, x, x, x)
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    /// (y, x, x, y)
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    /// (y, x, y, x)
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    /// (y, x, y, y)
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    /// (y, y, x, x)
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    /// (y, y, x, y)
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    /// (y, y, y, x)
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    /// (y, y, y, y)
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

/// The swizzles of a type with the components x, y, z, inherited by that type (Derived).
/// \ingroup math
template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles3 : public Base {
public:
    using Base::Base;

    /// (x, x)
    V2 xx() const { return V2(s().x, s().x); }
    /// (x, y)
    V2 xy() const { return V2(s().x, s().y); }
    /// (x, z)
    V2 xz() const { return V2(s().x, s().z); }
    /// (y, x)
    V2 yx() const { return V2(s().y, s().x); }
    /// (y, y)
    V2 yy() const { return V2(s().y, s().y); }
    /// (y, z)
    V2 yz() const { return V2(s().y, s().z); }
    /// (z, x)
    V2 zx() const { return V2(s().z, s().x); }
    /// (z, y)
    V2 zy() const { return V2(s().z, s().y); }
    /// (z, z)
    V2 zz() const { return V2(s().z, s().z); }
    /// (x, x, x)
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    /// (x, x, y)
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    /// (x, x, z)
    V3 xxz() const { return V3(s().x, s().x, s().z); }
    /// (x, y, x)
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    /// (x, y, y)
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    /// (x, y, z)
    V3 xyz() const { return V3(s().x, s().y, s().z); }
    /// (x, z, x)
    V3 xzx() const { return V3(s().x, s().z, s().x); }
    /// (x, z, y)
    V3 xzy() const { return V3(s().x, s().z, s().y); }
    /// (x, z, z)
    V3 xzz() const { return V3(s().x, s().z, s().z); }
    /// (y, x, x)
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    /// (y, x, y)
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    /// (y, x, z)
    V3 yxz() const { return V3(s().y, s().x, s().z); }
    /// (y, y, x)
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    /// (y, y, y)
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    /// (y, y, z)
    V3 yyz() const { return V3(s().y, s().y, s().z); }
    /// (y, z, x)
    V3 yzx() const { return V3(s().y, s().z, s().x); }
    /// (y, z, y)
    V3 yzy() const { return V3(s().y, s().z, s().y); }
    /// (y, z, z)
    V3 yzz() const { return V3(s().y, s().z, s().z); }
    /// (z, x, x)
    V3 zxx() const { return V3(s().z, s().x, s().x); }
    /// (z, x, y)
    V3 zxy() const { return V3(s().z, s().x, s().y); }
    /// (z, x, z)
    V3 zxz() const { return V3(s().z, s().x, s().z); }
    /// (z, y, x)
    V3 zyx() const { return V3(s().z, s().y, s().x); }
    /// (z, y, y)
    V3 zyy() const { return V3(s().z, s().y, s().y); }
    /// (z, y, z)
    V3 zyz() const { return V3(s().z, s().y, s().z); }
    /// (z, z, x)
    V3 zzx() const { return V3(s().z, s().z, s().x); }
    /// (z, z, y)
    V3 zzy() const { return V3(s().z, s().z, s().y); }
    /// (z, z, z)
    V3 zzz() const { return V3(s().z, s().z, s().z); }
    /// (x, x, x, x)
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    /// (x, x, x, y)
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    /// (x, x, x, z)
    V4 xxxz() const { return V4(s().x, s().x, s().x, s().z); }
    /// (x, x, y, x)
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    /// (x, x, y, y)
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    /// (x, x, y, z)
    V4 xxyz() const { return V4(s().x, s().x, s().y, s().z); }
    /// (x, x, z, x)
    V4 xxzx() const { return V4(s().x, s().x, s().z, s().x); }
    /// (x, x, z, y)
    V4 xxzy() const { return V4(s().x, s().x, s().z, s().y); }
    /// (x, x, z, z)
    V4 xxzz() const { return V4(s().x, s().x, s().z, s().z); }
    /// (x, y, x, x)
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    /// (x, y, x, y)
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    /// (x, y, x, z)
    V4 xyxz() const { return V4(s().x, s().y, s().x, s().z); }
    /// (x, y, y, x)
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    /// (x, y, y, y)
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    /// (x, y, y, z)
    V4 xyyz() const { return V4(s().x, s().y, s().y, s().z); }
    /// (x, y, z, x)
    V4 xyzx() const { return V4(s().x, s().y, s().z, s().x); }
    /// (x, y, z, y)
    V4 xyzy() const { return V4(s().x, s().y, s().z, s().y); }
    /// (x, y, z, z)
    V4 xyzz() const { return V4(s().x, s().y, s().z, s().z); }
    /// (x, z, x, x)
    V4 xzxx() const { return V4(s().x, s().z, s().x, s().x); }
    /// (x, z, x, y)
    V4 xzxy() const { return V4(s().x, s().z, s().x, s().y); }
    /// (x, z, x, z)
    V4 xzxz() const { return V4(s().x, s().z, s().x, s().z); }
    /// (x, z, y, x)
    V4 xzyx() const { return V4(s().x, s().z, s().y, s().x); }
    /// (x, z, y, y)
    V4 xzyy() const { return V4(s().x, s().z, s().y, s().y); }
    /// (x, z, y, z)
    V4 xzyz() const { return V4(s().x, s().z, s().y, s().z); }
    /// (x, z, z, x)
    V4 xzzx() const { return V4(s().x, s().z, s().z, s().x); }
    /// (x, z, z, y)
    V4 xzzy() const { return V4(s().x, s().z, s().z, s().y); }
    /// (x, z, z, z)
    V4 xzzz() const { return V4(s().x, s().z, s().z, s().z); }
    /// (y, x, x, x)
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    /// (y, x, x, y)
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    /// (y, x, x, z)
    V4 yxxz() const { return V4(s().y, s().x, s().x, s().z); }
    /// (y, x, y, x)
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    /// (y, x, y, y)
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    /// (y, x, y, z)
    V4 yxyz() const { return V4(s().y, s().x, s().y, s().z); }
    /// (y, x, z, x)
    V4 yxzx() const { return V4(s().y, s().x, s().z, s().x); }
    /// (y, x, z, y)
    V4 yxzy() const { return V4(s().y, s().x, s().z, s().y); }
    /// (y, x, z, z)
    V4 yxzz() const { return V4(s().y, s().x, s().z, s().z); }
    /// (y, y, x, x)
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    /// (y, y, x, y)
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    /// (y, y, x, z)
    V4 yyxz() const { return V4(s().y, s().y, s().x, s().z); }
    /// (y, y, y, x)
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    /// (y, y, y, y)
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }
    /// (y, y, y, z)
    V4 yyyz() const { return V4(s().y, s().y, s().y, s().z); }
    /// (y, y, z, x)
    V4 yyzx() const { return V4(s().y, s().y, s().z, s().x); }
    /// (y, y, z, y)
    V4 yyzy() const { return V4(s().y, s().y, s().z, s().y); }
    /// (y, y, z, z)
    V4 yyzz() const { return V4(s().y, s().y, s().z, s().z); }
    /// (y, z, x, x)
    V4 yzxx() const { return V4(s().y, s().z, s().x, s().x); }
    /// (y, z, x, y)
    V4 yzxy() const { return V4(s().y, s().z, s().x, s().y); }
    /// (y, z, x, z)
    V4 yzxz() const { return V4(s().y, s().z, s().x, s().z); }
    /// (y, z, y, x)
    V4 yzyx() const { return V4(s().y, s().z, s().y, s().x); }
    /// (y, z, y, y)
    V4 yzyy() const { return V4(s().y, s().z, s().y, s().y); }
    /// (y, z, y, z)
    V4 yzyz() const { return V4(s().y, s().z, s().y, s().z); }
    /// (y, z, z, x)
    V4 yzzx() const { return V4(s().y, s().z, s().z, s().x); }
    /// (y, z, z, y)
    V4 yzzy() const { return V4(s().y, s().z, s().z, s().y); }
    /// (y, z, z, z)
    V4 yzzz() const { return V4(s().y, s().z, s().z, s().z); }
    /// (z, x, x, x)
    V4 zxxx() const { return V4(s().z, s().x, s().x, s().x); }
    /// (z, x, x, y)
    V4 zxxy() const { return V4(s().z, s().x, s().x, s().y); }
    /// (z, x, x, z)
    V4 zxxz() const { return V4(s().z, s().x, s().x, s().z); }
    /// (z, x, y, x)
    V4 zxyx() const { return V4(s().z, s().x, s().y, s().x); }
    /// (z, x, y, y)
    V4 zxyy() const { return V4(s().z, s().x, s().y, s().y); }
    /// (z, x, y, z)
    V4 zxyz() const { return V4(s().z, s().x, s().y, s().z); }
    /// (z, x, z, x)
    V4 zxzx() const { return V4(s().z, s().x, s().z, s().x); }
    /// (z, x, z, y)
    V4 zxzy() const { return V4(s().z, s().x, s().z, s().y); }
    /// (z, x, z, z)
    V4 zxzz() const { return V4(s().z, s().x, s().z, s().z); }
    /// (z, y, x, x)
    V4 zyxx() const { return V4(s().z, s().y, s().x, s().x); }
    /// (z, y, x, y)
    V4 zyxy() const { return V4(s().z, s().y, s().x, s().y); }
    /// (z, y, x, z)
    V4 zyxz() const { return V4(s().z, s().y, s().x, s().z); }
    /// (z, y, y, x)
    V4 zyyx() const { return V4(s().z, s().y, s().y, s().x); }
    /// (z, y, y, y)
    V4 zyyy() const { return V4(s().z, s().y, s().y, s().y); }
    /// (z, y, y, z)
    V4 zyyz() const { return V4(s().z, s().y, s().y, s().z); }
    /// (z, y, z, x)
    V4 zyzx() const { return V4(s().z, s().y, s().z, s().x); }
    /// (z, y, z, y)
    V4 zyzy() const { return V4(s().z, s().y, s().z, s().y); }
    /// (z, y, z, z)
    V4 zyzz() const { return V4(s().z, s().y, s().z, s().z); }
    /// (z, z, x, x)
    V4 zzxx() const { return V4(s().z, s().z, s().x, s().x); }
    /// (z, z, x, y)
    V4 zzxy() const { return V4(s().z, s().z, s().x, s().y); }
    /// (z, z, x, z)
    V4 zzxz() const { return V4(s().z, s().z, s().x, s().z); }
    /// (z, z, y, x)
    V4 zzyx() const { return V4(s().z, s().z, s().y, s().x); }
    /// (z, z, y, y)
    V4 zzyy() const { return V4(s().z, s().z, s().y, s().y); }
    /// (z, z, y, z)
    V4 zzyz() const { return V4(s().z, s().z, s().y, s().z); }
    /// (z, z, z, x)
    V4 zzzx() const { return V4(s().z, s().z, s().z, s().x); }
    /// (z, z, z, y)
    V4 zzzy() const { return V4(s().z, s().z, s().z, s().y); }
    /// (z, z, z, z)
    V4 zzzz() const { return V4(s().z, s().z, s().z, s().z); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

/// The swizzles of a type with the components x, y, z, w, inherited by that type (Derived).
/// \ingroup math
template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles4 : public Base {
public:
    using Base::Base;

    /// (x, x)
    V2 xx() const { return V2(s().x, s().x); }
    /// (x, y)
    V2 xy() const { return V2(s().x, s().y); }
    /// (x, z)
    V2 xz() const { return V2(s().x, s().z); }
    /// (x, w)
    V2 xw() const { return V2(s().x, s().w); }
    /// (y, x)
    V2 yx() const { return V2(s().y, s().x); }
    /// (y, y)
    V2 yy() const { return V2(s().y, s().y); }
    /// (y, z)
    V2 yz() const { return V2(s().y, s().z); }
    /// (y, w)
    V2 yw() const { return V2(s().y, s().w); }
    /// (z, x)
    V2 zx() const { return V2(s().z, s().x); }
    /// (z, y)
    V2 zy() const { return V2(s().z, s().y); }
    /// (z, z)
    V2 zz() const { return V2(s().z, s().z); }
    /// (z, w)
    V2 zw() const { return V2(s().z, s().w); }
    /// (w, x)
    V2 wx() const { return V2(s().w, s().x); }
    /// (w, y)
    V2 wy() const { return V2(s().w, s().y); }
    /// (w, z)
    V2 wz() const { return V2(s().w, s().z); }
    /// (w, w)
    V2 ww() const { return V2(s().w, s().w); }
    /// (x, x, x)
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    /// (x, x, y)
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    /// (x, x, z)
    V3 xxz() const { return V3(s().x, s().x, s().z); }
    /// (x, x, w)
    V3 xxw() const { return V3(s().x, s().x, s().w); }
    /// (x, y, x)
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    /// (x, y, y)
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    /// (x, y, z)
    V3 xyz() const { return V3(s().x, s().y, s().z); }
    /// (x, y, w)
    V3 xyw() const { return V3(s().x, s().y, s().w); }
    /// (x, z, x)
    V3 xzx() const { return V3(s().x, s().z, s().x); }
    /// (x, z, y)
    V3 xzy() const { return V3(s().x, s().z, s().y); }
    /// (x, z, z)
    V3 xzz() const { return V3(s().x, s().z, s().z); }
    /// (x, z, w)
    V3 xzw() const { return V3(s().x, s().z, s().w); }
    /// (x, w, x)
    V3 xwx() const { return V3(s().x, s().w, s().x); }
    /// (x, w, y)
    V3 xwy() const { return V3(s().x, s().w, s().y); }
    /// (x, w, z)
    V3 xwz() const { return V3(s().x, s().w, s().z); }
    /// (x, w, w)
    V3 xww() const { return V3(s().x, s().w, s().w); }
    /// (y, x, x)
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    /// (y, x, y)
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    /// (y, x, z)
    V3 yxz() const { return V3(s().y, s().x, s().z); }
    /// (y, x, w)
    V3 yxw() const { return V3(s().y, s().x, s().w); }
    /// (y, y, x)
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    /// (y, y, y)
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    /// (y, y, z)
    V3 yyz() const { return V3(s().y, s().y, s().z); }
    /// (y, y, w)
    V3 yyw() const { return V3(s().y, s().y, s().w); }
    /// (y, z, x)
    V3 yzx() const { return V3(s().y, s().z, s().x); }
    /// (y, z, y)
    V3 yzy() const { return V3(s().y, s().z, s().y); }
    /// (y, z, z)
    V3 yzz() const { return V3(s().y, s().z, s().z); }
    /// (y, z, w)
    V3 yzw() const { return V3(s().y, s().z, s().w); }
    /// (y, w, x)
    V3 ywx() const { return V3(s().y, s().w, s().x); }
    /// (y, w, y)
    V3 ywy() const { return V3(s().y, s().w, s().y); }
    /// (y, w, z)
    V3 ywz() const { return V3(s().y, s().w, s().z); }
    /// (y, w, w)
    V3 yww() const { return V3(s().y, s().w, s().w); }
    /// (z, x, x)
    V3 zxx() const { return V3(s().z, s().x, s().x); }
    /// (z, x, y)
    V3 zxy() const { return V3(s().z, s().x, s().y); }
    /// (z, x, z)
    V3 zxz() const { return V3(s().z, s().x, s().z); }
    /// (z, x, w)
    V3 zxw() const { return V3(s().z, s().x, s().w); }
    /// (z, y, x)
    V3 zyx() const { return V3(s().z, s().y, s().x); }
    /// (z, y, y)
    V3 zyy() const { return V3(s().z, s().y, s().y); }
    /// (z, y, z)
    V3 zyz() const { return V3(s().z, s().y, s().z); }
    /// (z, y, w)
    V3 zyw() const { return V3(s().z, s().y, s().w); }
    /// (z, z, x)
    V3 zzx() const { return V3(s().z, s().z, s().x); }
    /// (z, z, y)
    V3 zzy() const { return V3(s().z, s().z, s().y); }
    /// (z, z, z)
    V3 zzz() const { return V3(s().z, s().z, s().z); }
    /// (z, z, w)
    V3 zzw() const { return V3(s().z, s().z, s().w); }
    /// (z, w, x)
    V3 zwx() const { return V3(s().z, s().w, s().x); }
    /// (z, w, y)
    V3 zwy() const { return V3(s().z, s().w, s().y); }
    /// (z, w, z)
    V3 zwz() const { return V3(s().z, s().w, s().z); }
    /// (z, w, w)
    V3 zww() const { return V3(s().z, s().w, s().w); }
    /// (w, x, x)
    V3 wxx() const { return V3(s().w, s().x, s().x); }
    /// (w, x, y)
    V3 wxy() const { return V3(s().w, s().x, s().y); }
    /// (w, x, z)
    V3 wxz() const { return V3(s().w, s().x, s().z); }
    /// (w, x, w)
    V3 wxw() const { return V3(s().w, s().x, s().w); }
    /// (w, y, x)
    V3 wyx() const { return V3(s().w, s().y, s().x); }
    /// (w, y, y)
    V3 wyy() const { return V3(s().w, s().y, s().y); }
    /// (w, y, z)
    V3 wyz() const { return V3(s().w, s().y, s().z); }
    /// (w, y, w)
    V3 wyw() const { return V3(s().w, s().y, s().w); }
    /// (w, z, x)
    V3 wzx() const { return V3(s().w, s().z, s().x); }
    /// (w, z, y)
    V3 wzy() const { return V3(s().w, s().z, s().y); }
    /// (w, z, z)
    V3 wzz() const { return V3(s().w, s().z, s().z); }
    /// (w, z, w)
    V3 wzw() const { return V3(s().w, s().z, s().w); }
    /// (w, w, x)
    V3 wwx() const { return V3(s().w, s().w, s().x); }
    /// (w, w, y)
    V3 wwy() const { return V3(s().w, s().w, s().y); }
    /// (w, w, z)
    V3 wwz() const { return V3(s().w, s().w, s().z); }
    /// (w, w, w)
    V3 www() const { return V3(s().w, s().w, s().w); }
    /// (x, x, x, x)
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    /// (x, x, x, y)
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    /// (x, x, x, z)
    V4 xxxz() const { return V4(s().x, s().x, s().x, s().z); }
    /// (x, x, x, w)
    V4 xxxw() const { return V4(s().x, s().x, s().x, s().w); }
    /// (x, x, y, x)
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    /// (x, x, y, y)
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    /// (x, x, y, z)
    V4 xxyz() const { return V4(s().x, s().x, s().y, s().z); }
    /// (x, x, y, w)
    V4 xxyw() const { return V4(s().x, s().x, s().y, s().w); }
    /// (x, x, z, x)
    V4 xxzx() const { return V4(s().x, s().x, s().z, s().x); }
    /// (x, x, z, y)
    V4 xxzy() const { return V4(s().x, s().x, s().z, s().y); }
    /// (x, x, z, z)
    V4 xxzz() const { return V4(s().x, s().x, s().z, s().z); }
    /// (x, x, z, w)
    V4 xxzw() const { return V4(s().x, s().x, s().z, s().w); }
    /// (x, x, w, x)
    V4 xxwx() const { return V4(s().x, s().x, s().w, s().x); }
    /// (x, x, w, y)
    V4 xxwy() const { return V4(s().x, s().x, s().w, s().y); }
    /// (x, x, w, z)
    V4 xxwz() const { return V4(s().x, s().x, s().w, s().z); }
    /// (x, x, w, w)
    V4 xxww() const { return V4(s().x, s().x, s().w, s().w); }
    /// (x, y, x, x)
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    /// (x, y, x, y)
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    /// (x, y, x, z)
    V4 xyxz() const { return V4(s().x, s().y, s().x, s().z); }
    /// (x, y, x, w)
    V4 xyxw() const { return V4(s().x, s().y, s().x, s().w); }
    /// (x, y, y, x)
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    /// (x, y, y, y)
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    /// (x, y, y, z)
    V4 xyyz() const { return V4(s().x, s().y, s().y, s().z); }
    /// (x, y, y, w)
    V4 xyyw() const { return V4(s().x, s().y, s().y, s().w); }
    /// (x, y, z, x)
    V4 xyzx() const { return V4(s().x, s().y, s().z, s().x); }
    /// (x, y, z, y)
    V4 xyzy() const { return V4(s().x, s().y, s().z, s().y); }
    /// (x, y, z, z)
    V4 xyzz() const { return V4(s().x, s().y, s().z, s().z); }
    /// (x, y, z, w)
    V4 xyzw() const { return V4(s().x, s().y, s().z, s().w); }
    /// (x, y, w, x)
    V4 xywx() const { return V4(s().x, s().y, s().w, s().x); }
    /// (x, y, w, y)
    V4 xywy() const { return V4(s().x, s().y, s().w, s().y); }
    /// (x, y, w, z)
    V4 xywz() const { return V4(s().x, s().y, s().w, s().z); }
    /// (x, y, w, w)
    V4 xyww() const { return V4(s().x, s().y, s().w, s().w); }
    /// (x, z, x, x)
    V4 xzxx() const { return V4(s().x, s().z, s().x, s().x); }
    /// (x, z, x, y)
    V4 xzxy() const { return V4(s().x, s().z, s().x, s().y); }
    /// (x, z, x, z)
    V4 xzxz() const { return V4(s().x, s().z, s().x, s().z); }
    /// (x, z, x, w)
    V4 xzxw() const { return V4(s().x, s().z, s().x, s().w); }
    /// (x, z, y, x)
    V4 xzyx() const { return V4(s().x, s().z, s().y, s().x); }
    /// (x, z, y, y)
    V4 xzyy() const { return V4(s().x, s().z, s().y, s().y); }
    /// (x, z, y, z)
    V4 xzyz() const { return V4(s().x, s().z, s().y, s().z); }
    /// (x, z, y, w)
    V4 xzyw() const { return V4(s().x, s().z, s().y, s().w); }
    /// (x, z, z, x)
    V4 xzzx() const { return V4(s().x, s().z, s().z, s().x); }
    /// (x, z, z, y)
    V4 xzzy() const { return V4(s().x, s().z, s().z, s().y); }
    /// (x, z, z, z)
    V4 xzzz() const { return V4(s().x, s().z, s().z, s().z); }
    /// (x, z, z, w)
    V4 xzzw() const { return V4(s().x, s().z, s().z, s().w); }
    /// (x, z, w, x)
    V4 xzwx() const { return V4(s().x, s().z, s().w, s().x); }
    /// (x, z, w, y)
    V4 xzwy() const { return V4(s().x, s().z, s().w, s().y); }
    /// (x, z, w, z)
    V4 xzwz() const { return V4(s().x, s().z, s().w, s().z); }
    /// (x, z, w, w)
    V4 xzww() const { return V4(s().x, s().z, s().w, s().w); }
    /// (x, w, x, x)
    V4 xwxx() const { return V4(s().x, s().w, s().x, s().x); }
    /// (x, w, x, y)
    V4 xwxy() const { return V4(s().x, s().w, s().x, s().y); }
    /// (x, w, x, z)
    V4 xwxz() const { return V4(s().x, s().w, s().x, s().z); }
    /// (x, w, x, w)
    V4 xwxw() const { return V4(s().x, s().w, s().x, s().w); }
    /// (x, w, y, x)
    V4 xwyx() const { return V4(s().x, s().w, s().y, s().x); }
    /// (x, w, y, y)
    V4 xwyy() const { return V4(s().x, s().w, s().y, s().y); }
    /// (x, w, y, z)
    V4 xwyz() const { return V4(s().x, s().w, s().y, s().z); }
    /// (x, w, y, w)
    V4 xwyw() const { return V4(s().x, s().w, s().y, s().w); }
    /// (x, w, z, x)
    V4 xwzx() const { return V4(s().x, s().w, s().z, s().x); }
    /// (x, w, z, y)
    V4 xwzy() const { return V4(s().x, s().w, s().z, s().y); }
    /// (x, w, z, z)
    V4 xwzz() const { return V4(s().x, s().w, s().z, s().z); }
    /// (x, w, z, w)
    V4 xwzw() const { return V4(s().x, s().w, s().z, s().w); }
    /// (x, w, w, x)
    V4 xwwx() const { return V4(s().x, s().w, s().w, s().x); }
    /// (x, w, w, y)
    V4 xwwy() const { return V4(s().x, s().w, s().w, s().y); }
    /// (x, w, w, z)
    V4 xwwz() const { return V4(s().x, s().w, s().w, s().z); }
    /// (x, w, w, w)
    V4 xwww() const { return V4(s().x, s().w, s().w, s().w); }
    /// (y, x, x, x)
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    /// (y, x, x, y)
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    /// (y, x, x, z)
    V4 yxxz() const { return V4(s().y, s().x, s().x, s().z); }
    /// (y, x, x, w)
    V4 yxxw() const { return V4(s().y, s().x, s().x, s().w); }
    /// (y, x, y, x)
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    /// (y, x, y, y)
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    /// (y, x, y, z)
    V4 yxyz() const { return V4(s().y, s().x, s().y, s().z); }
    /// (y, x, y, w)
    V4 yxyw() const { return V4(s().y, s().x, s().y, s().w); }
    /// (y, x, z, x)
    V4 yxzx() const { return V4(s().y, s().x, s().z, s().x); }
    /// (y, x, z, y)
    V4 yxzy() const { return V4(s().y, s().x, s().z, s().y); }
    /// (y, x, z, z)
    V4 yxzz() const { return V4(s().y, s().x, s().z, s().z); }
    /// (y, x, z, w)
    V4 yxzw() const { return V4(s().y, s().x, s().z, s().w); }
    /// (y, x, w, x)
    V4 yxwx() const { return V4(s().y, s().x, s().w, s().x); }
    /// (y, x, w, y)
    V4 yxwy() const { return V4(s().y, s().x, s().w, s().y); }
    /// (y, x, w, z)
    V4 yxwz() const { return V4(s().y, s().x, s().w, s().z); }
    /// (y, x, w, w)
    V4 yxww() const { return V4(s().y, s().x, s().w, s().w); }
    /// (y, y, x, x)
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    /// (y, y, x, y)
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    /// (y, y, x, z)
    V4 yyxz() const { return V4(s().y, s().y, s().x, s().z); }
    /// (y, y, x, w)
    V4 yyxw() const { return V4(s().y, s().y, s().x, s().w); }
    /// (y, y, y, x)
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    /// (y, y, y, y)
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }
    /// (y, y, y, z)
    V4 yyyz() const { return V4(s().y, s().y, s().y, s().z); }
    /// (y, y, y, w)
    V4 yyyw() const { return V4(s().y, s().y, s().y, s().w); }
    /// (y, y, z, x)
    V4 yyzx() const { return V4(s().y, s().y, s().z, s().x); }
    /// (y, y, z, y)
    V4 yyzy() const { return V4(s().y, s().y, s().z, s().y); }
    /// (y, y, z, z)
    V4 yyzz() const { return V4(s().y, s().y, s().z, s().z); }
    /// (y, y, z, w)
    V4 yyzw() const { return V4(s().y, s().y, s().z, s().w); }
    /// (y, y, w, x)
    V4 yywx() const { return V4(s().y, s().y, s().w, s().x); }
    /// (y, y, w, y)
    V4 yywy() const { return V4(s().y, s().y, s().w, s().y); }
    /// (y, y, w, z)
    V4 yywz() const { return V4(s().y, s().y, s().w, s().z); }
    /// (y, y, w, w)
    V4 yyww() const { return V4(s().y, s().y, s().w, s().w); }
    /// (y, z, x, x)
    V4 yzxx() const { return V4(s().y, s().z, s().x, s().x); }
    /// (y, z, x, y)
    V4 yzxy() const { return V4(s().y, s().z, s().x, s().y); }
    /// (y, z, x, z)
    V4 yzxz() const { return V4(s().y, s().z, s().x, s().z); }
    /// (y, z, x, w)
    V4 yzxw() const { return V4(s().y, s().z, s().x, s().w); }
    /// (y, z, y, x)
    V4 yzyx() const { return V4(s().y, s().z, s().y, s().x); }
    /// (y, z, y, y)
    V4 yzyy() const { return V4(s().y, s().z, s().y, s().y); }
    /// (y, z, y, z)
    V4 yzyz() const { return V4(s().y, s().z, s().y, s().z); }
    /// (y, z, y, w)
    V4 yzyw() const { return V4(s().y, s().z, s().y, s().w); }
    /// (y, z, z, x)
    V4 yzzx() const { return V4(s().y, s().z, s().z, s().x); }
    /// (y, z, z, y)
    V4 yzzy() const { return V4(s().y, s().z, s().z, s().y); }
    /// (y, z, z, z)
    V4 yzzz() const { return V4(s().y, s().z, s().z, s().z); }
    /// (y, z, z, w)
    V4 yzzw() const { return V4(s().y, s().z, s().z, s().w); }
    /// (y, z, w, x)
    V4 yzwx() const { return V4(s().y, s().z, s().w, s().x); }
    /// (y, z, w, y)
    V4 yzwy() const { return V4(s().y, s().z, s().w, s().y); }
    /// (y, z, w, z)
    V4 yzwz() const { return V4(s().y, s().z, s().w, s().z); }
    /// (y, z, w, w)
    V4 yzww() const { return V4(s().y, s().z, s().w, s().w); }
    /// (y, w, x, x)
    V4 ywxx() const { return V4(s().y, s().w, s().x, s().x); }
    /// (y, w, x, y)
    V4 ywxy() const { return V4(s().y, s().w, s().x, s().y); }
    /// (y, w, x, z)
    V4 ywxz() const { return V4(s().y, s().w, s().x, s().z); }
    /// (y, w, x, w)
    V4 ywxw() const { return V4(s().y, s().w, s().x, s().w); }
    /// (y, w, y, x)
    V4 ywyx() const { return V4(s().y, s().w, s().y, s().x); }
    /// (y, w, y, y)
    V4 ywyy() const { return V4(s().y, s().w, s().y, s().y); }
    /// (y, w, y, z)
    V4 ywyz() const { return V4(s().y, s().w, s().y, s().z); }
    /// (y, w, y, w)
    V4 ywyw() const { return V4(s().y, s().w, s().y, s().w); }
    /// (y, w, z, x)
    V4 ywzx() const { return V4(s().y, s().w, s().z, s().x); }
    /// (y, w, z, y)
    V4 ywzy() const { return V4(s().y, s().w, s().z, s().y); }
    /// (y, w, z, z)
    V4 ywzz() const { return V4(s().y, s().w, s().z, s().z); }
    /// (y, w, z, w)
    V4 ywzw() const { return V4(s().y, s().w, s().z, s().w); }
    /// (y, w, w, x)
    V4 ywwx() const { return V4(s().y, s().w, s().w, s().x); }
    /// (y, w, w, y)
    V4 ywwy() const { return V4(s().y, s().w, s().w, s().y); }
    /// (y, w, w, z)
    V4 ywwz() const { return V4(s().y, s().w, s().w, s().z); }
    /// (y, w, w, w)
    V4 ywww() const { return V4(s().y, s().w, s().w, s().w); }
    /// (z, x, x, x)
    V4 zxxx() const { return V4(s().z, s().x, s().x, s().x); }
    /// (z, x, x, y)
    V4 zxxy() const { return V4(s().z, s().x, s().x, s().y); }
    /// (z, x, x, z)
    V4 zxxz() const { return V4(s().z, s().x, s().x, s().z); }
    /// (z, x, x, w)
    V4 zxxw() const { return V4(s().z, s().x, s().x, s().w); }
    /// (z, x, y, x)
    V4 zxyx() const { return V4(s().z, s().x, s().y, s().x); }
    /// (z, x, y, y)
    V4 zxyy() const { return V4(s().z, s().x, s().y, s().y); }
    /// (z, x, y, z)
    V4 zxyz() const { return V4(s().z, s().x, s().y, s().z); }
    /// (z, x, y, w)
    V4 zxyw() const { return V4(s().z, s().x, s().y, s().w); }
    /// (z, x, z, x)
    V4 zxzx() const { return V4(s().z, s().x, s().z, s().x); }
    /// (z, x, z, y)
    V4 zxzy() const { return V4(s().z, s().x, s().z, s().y); }
    /// (z, x, z, z)
    V4 zxzz() const { return V4(s().z, s().x, s().z, s().z); }
    /// (z, x, z, w)
    V4 zxzw() const { return V4(s().z, s().x, s().z, s().w); }
    /// (z, x, w, x)
    V4 zxwx() const { return V4(s().z, s().x, s().w, s().x); }
    /// (z, x, w, y)
    V4 zxwy() const { return V4(s().z, s().x, s().w, s().y); }
    /// (z, x, w, z)
    V4 zxwz() const { return V4(s().z, s().x, s().w, s().z); }
    /// (z, x, w, w)
    V4 zxww() const { return V4(s().z, s().x, s().w, s().w); }
    /// (z, y, x, x)
    V4 zyxx() const { return V4(s().z, s().y, s().x, s().x); }
    /// (z, y, x, y)
    V4 zyxy() const { return V4(s().z, s().y, s().x, s().y); }
    /// (z, y, x, z)
    V4 zyxz() const { return V4(s().z, s().y, s().x, s().z); }
    /// (z, y, x, w)
    V4 zyxw() const { return V4(s().z, s().y, s().x, s().w); }
    /// (z, y, y, x)
    V4 zyyx() const { return V4(s().z, s().y, s().y, s().x); }
    /// (z, y, y, y)
    V4 zyyy() const { return V4(s().z, s().y, s().y, s().y); }
    /// (z, y, y, z)
    V4 zyyz() const { return V4(s().z, s().y, s().y, s().z); }
    /// (z, y, y, w)
    V4 zyyw() const { return V4(s().z, s().y, s().y, s().w); }
    /// (z, y, z, x)
    V4 zyzx() const { return V4(s().z, s().y, s().z, s().x); }
    /// (z, y, z, y)
    V4 zyzy() const { return V4(s().z, s().y, s().z, s().y); }
    /// (z, y, z, z)
    V4 zyzz() const { return V4(s().z, s().y, s().z, s().z); }
    /// (z, y, z, w)
    V4 zyzw() const { return V4(s().z, s().y, s().z, s().w); }
    /// (z, y, w, x)
    V4 zywx() const { return V4(s().z, s().y, s().w, s().x); }
    /// (z, y, w, y)
    V4 zywy() const { return V4(s().z, s().y, s().w, s().y); }
    /// (z, y, w, z)
    V4 zywz() const { return V4(s().z, s().y, s().w, s().z); }
    /// (z, y, w, w)
    V4 zyww() const { return V4(s().z, s().y, s().w, s().w); }
    /// (z, z, x, x)
    V4 zzxx() const { return V4(s().z, s().z, s().x, s().x); }
    /// (z, z, x, y)
    V4 zzxy() const { return V4(s().z, s().z, s().x, s().y); }
    /// (z, z, x, z)
    V4 zzxz() const { return V4(s().z, s().z, s().x, s().z); }
    /// (z, z, x, w)
    V4 zzxw() const { return V4(s().z, s().z, s().x, s().w); }
    /// (z, z, y, x)
    V4 zzyx() const { return V4(s().z, s().z, s().y, s().x); }
    /// (z, z, y, y)
    V4 zzyy() const { return V4(s().z, s().z, s().y, s().y); }
    /// (z, z, y, z)
    V4 zzyz() const { return V4(s().z, s().z, s().y, s().z); }
    /// (z, z, y, w)
    V4 zzyw() const { return V4(s().z, s().z, s().y, s().w); }
    /// (z, z, z, x)
    V4 zzzx() const { return V4(s().z, s().z, s().z, s().x); }
    /// (z, z, z, y)
    V4 zzzy() const { return V4(s().z, s().z, s().z, s().y); }
    /// (z, z, z, z)
    V4 zzzz() const { return V4(s().z, s().z, s().z, s().z); }
    /// (z, z, z, w)
    V4 zzzw() const { return V4(s().z, s().z, s().z, s().w); }
    /// (z, z, w, x)
    V4 zzwx() const { return V4(s().z, s().z, s().w, s().x); }
    /// (z, z, w, y)
    V4 zzwy() const { return V4(s().z, s().z, s().w, s().y); }
    /// (z, z, w, z)
    V4 zzwz() const { return V4(s().z, s().z, s().w, s().z); }
    /// (z, z, w, w)
    V4 zzww() const { return V4(s().z, s().z, s().w, s().w); }
    /// (z, w, x, x)
    V4 zwxx() const { return V4(s().z, s().w, s().x, s().x); }
    /// (z, w, x, y)
    V4 zwxy() const { return V4(s().z, s().w, s().x, s().y); }
    /// (z, w, x, z)
    V4 zwxz() const { return V4(s().z, s().w, s().x, s().z); }
    /// (z, w, x, w)
    V4 zwxw() const { return V4(s().z, s().w, s().x, s().w); }
    /// (z, w, y, x)
    V4 zwyx() const { return V4(s().z, s().w, s().y, s().x); }
    /// (z, w, y, y)
    V4 zwyy() const { return V4(s().z, s().w, s().y, s().y); }
    /// (z, w, y, z)
    V4 zwyz() const { return V4(s().z, s().w, s().y, s().z); }
    /// (z, w, y, w)
    V4 zwyw() const { return V4(s().z, s().w, s().y, s().w); }
    /// (z, w, z, x)
    V4 zwzx() const { return V4(s().z, s().w, s().z, s().x); }
    /// (z, w, z, y)
    V4 zwzy() const { return V4(s().z, s().w, s().z, s().y); }
    /// (z, w, z, z)
    V4 zwzz() const { return V4(s().z, s().w, s().z, s().z); }
    /// (z, w, z, w)
    V4 zwzw() const { return V4(s().z, s().w, s().z, s().w); }
    /// (z, w, w, x)
    V4 zwwx() const { return V4(s().z, s().w, s().w, s().x); }
    /// (z, w, w, y)
    V4 zwwy() const { return V4(s().z, s().w, s().w, s().y); }
    /// (z, w, w, z)
    V4 zwwz() const { return V4(s().z, s().w, s().w, s().z); }
    /// (z, w, w, w)
    V4 zwww() const { return V4(s().z, s().w, s().w, s().w); }
    /// (w, x, x, x)
    V4 wxxx() const { return V4(s().w, s().x, s().x, s().x); }
    /// (w, x, x, y)
    V4 wxxy() const { return V4(s().w, s().x, s().x, s().y); }
    /// (w, x, x, z)
    V4 wxxz() const { return V4(s().w, s().x, s().x, s().z); }
    /// (w, x, x, w)
    V4 wxxw() const { return V4(s().w, s().x, s().x, s().w); }
    /// (w, x, y, x)
    V4 wxyx() const { return V4(s().w, s().x, s().y, s().x); }
    /// (w, x, y, y)
    V4 wxyy() const { return V4(s().w, s().x, s().y, s().y); }
    /// (w, x, y, z)
    V4 wxyz() const { return V4(s().w, s().x, s().y, s().z); }
    /// (w, x, y, w)
    V4 wxyw() const { return V4(s().w, s().x, s().y, s().w); }
    /// (w, x, z, x)
    V4 wxzx() const { return V4(s().w, s().x, s().z, s().x); }
    /// (w, x, z, y)
    V4 wxzy() const { return V4(s().w, s().x, s().z, s().y); }
    /// (w, x, z, z)
    V4 wxzz() const { return V4(s().w, s().x, s().z, s().z); }
    /// (w, x, z, w)
    V4 wxzw() const { return V4(s().w, s().x, s().z, s().w); }
    /// (w, x, w, x)
    V4 wxwx() const { return V4(s().w, s().x, s().w, s().x); }
    /// (w, x, w, y)
    V4 wxwy() const { return V4(s().w, s().x, s().w, s().y); }
    /// (w, x, w, z)
    V4 wxwz() const { return V4(s().w, s().x, s().w, s().z); }
    /// (w, x, w, w)
    V4 wxww() const { return V4(s().w, s().x, s().w, s().w); }
    /// (w, y, x, x)
    V4 wyxx() const { return V4(s().w, s().y, s().x, s().x); }
    /// (w, y, x, y)
    V4 wyxy() const { return V4(s().w, s().y, s().x, s().y); }
    /// (w, y, x, z)
    V4 wyxz() const { return V4(s().w, s().y, s().x, s().z); }
    /// (w, y, x, w)
    V4 wyxw() const { return V4(s().w, s().y, s().x, s().w); }
    /// (w, y, y, x)
    V4 wyyx() const { return V4(s().w, s().y, s().y, s().x); }
    /// (w, y, y, y)
    V4 wyyy() const { return V4(s().w, s().y, s().y, s().y); }
    /// (w, y, y, z)
    V4 wyyz() const { return V4(s().w, s().y, s().y, s().z); }
    /// (w, y, y, w)
    V4 wyyw() const { return V4(s().w, s().y, s().y, s().w); }
    /// (w, y, z, x)
    V4 wyzx() const { return V4(s().w, s().y, s().z, s().x); }
    /// (w, y, z, y)
    V4 wyzy() const { return V4(s().w, s().y, s().z, s().y); }
    /// (w, y, z, z)
    V4 wyzz() const { return V4(s().w, s().y, s().z, s().z); }
    /// (w, y, z, w)
    V4 wyzw() const { return V4(s().w, s().y, s().z, s().w); }
    /// (w, y, w, x)
    V4 wywx() const { return V4(s().w, s().y, s().w, s().x); }
    /// (w, y, w, y)
    V4 wywy() const { return V4(s().w, s().y, s().w, s().y); }
    /// (w, y, w, z)
    V4 wywz() const { return V4(s().w, s().y, s().w, s().z); }
    /// (w, y, w, w)
    V4 wyww() const { return V4(s().w, s().y, s().w, s().w); }
    /// (w, z, x, x)
    V4 wzxx() const { return V4(s().w, s().z, s().x, s().x); }
    /// (w, z, x, y)
    V4 wzxy() const { return V4(s().w, s().z, s().x, s().y); }
    /// (w, z, x, z)
    V4 wzxz() const { return V4(s().w, s().z, s().x, s().z); }
    /// (w, z, x, w)
    V4 wzxw() const { return V4(s().w, s().z, s().x, s().w); }
    /// (w, z, y, x)
    V4 wzyx() const { return V4(s().w, s().z, s().y, s().x); }
    /// (w, z, y, y)
    V4 wzyy() const { return V4(s().w, s().z, s().y, s().y); }
    /// (w, z, y, z)
    V4 wzyz() const { return V4(s().w, s().z, s().y, s().z); }
    /// (w, z, y, w)
    V4 wzyw() const { return V4(s().w, s().z, s().y, s().w); }
    /// (w, z, z, x)
    V4 wzzx() const { return V4(s().w, s().z, s().z, s().x); }
    /// (w, z, z, y)
    V4 wzzy() const { return V4(s().w, s().z, s().z, s().y); }
    /// (w, z, z, z)
    V4 wzzz() const { return V4(s().w, s().z, s().z, s().z); }
    /// (w, z, z, w)
    V4 wzzw() const { return V4(s().w, s().z, s().z, s().w); }
    /// (w, z, w, x)
    V4 wzwx() const { return V4(s().w, s().z, s().w, s().x); }
    /// (w, z, w, y)
    V4 wzwy() const { return V4(s().w, s().z, s().w, s().y); }
    /// (w, z, w, z)
    V4 wzwz() const { return V4(s().w, s().z, s().w, s().z); }
    /// (w, z, w, w)
    V4 wzww() const { return V4(s().w, s().z, s().w, s().w); }
    /// (w, w, x, x)
    V4 wwxx() const { return V4(s().w, s().w, s().x, s().x); }
    /// (w, w, x, y)
    V4 wwxy() const { return V4(s().w, s().w, s().x, s().y); }
    /// (w, w, x, z)
    V4 wwxz() const { return V4(s().w, s().w, s().x, s().z); }
    /// (w, w, x, w)
    V4 wwxw() const { return V4(s().w, s().w, s().x, s().w); }
    /// (w, w, y, x)
    V4 wwyx() const { return V4(s().w, s().w, s().y, s().x); }
    /// (w, w, y, y)
    V4 wwyy() const { return V4(s().w, s().w, s().y, s().y); }
    /// (w, w, y, z)
    V4 wwyz() const { return V4(s().w, s().w, s().y, s().z); }
    /// (w, w, y, w)
    V4 wwyw() const { return V4(s().w, s().w, s().y, s().w); }
    /// (w, w, z, x)
    V4 wwzx() const { return V4(s().w, s().w, s().z, s().x); }
    /// (w, w, z, y)
    V4 wwzy() const { return V4(s().w, s().w, s().z, s().y); }
    /// (w, w, z, z)
    V4 wwzz() const { return V4(s().w, s().w, s().z, s().z); }
    /// (w, w, z, w)
    V4 wwzw() const { return V4(s().w, s().w, s().z, s().w); }
    /// (w, w, w, x)
    V4 wwwx() const { return V4(s().w, s().w, s().w, s().x); }
    /// (w, w, w, y)
    V4 wwwy() const { return V4(s().w, s().w, s().w, s().y); }
    /// (w, w, w, z)
    V4 wwwz() const { return V4(s().w, s().w, s().w, s().z); }
    /// (w, w, w, w)
    V4 wwww() const { return V4(s().w, s().w, s().w, s().w); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

}  // namespace CVB
