// The swizzles of the small vector types: every ordered choice of two, three or four of a
// type's components as a new vector (v.zyx(), v.xxyy() ...), for types of two (x, y), three
// (x, y, z) and four (x, y, z, w) components. Derived is the type that owns the components and
// derives from the matching template; the vector types stay template parameters so that this
// header needs only their declarations and the bodies are made where a swizzle is used. Base,
// if given, is the class that holds the components: the swizzles sit between it and Derived, so
// that they hide any selections of the same names that Base has.
#pragma once

#include "CVB/MathForward.h"

namespace CVB {

struct NoSwizzleBase {};

template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles2 : public Base {
public:
    using Base::Base;

    V2 xx() const { return V2(s().x, s().x); }
    V2 xy() const { return V2(s().x, s().y); }
    V2 yx() const { return V2(s().y, s().x); }
    V2 yy() const { return V2(s().y, s().y); }
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles3 : public Base {
public:
    using Base::Base;

    V2 xx() const { return V2(s().x, s().x); }
    V2 xy() const { return V2(s().x, s().y); }
    V2 xz() const { return V2(s().x, s().z); }
    V2 yx() const { return V2(s().y, s().x); }
    V2 yy() const { return V2(s().y, s().y); }
    V2 yz() const { return V2(s().y, s().z); }
    V2 zx() const { return V2(s().z, s().x); }
    V2 zy() const { return V2(s().z, s().y); }
    V2 zz() const { return V2(s().z, s().z); }
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    V3 xxz() const { return V3(s().x, s().x, s().z); }
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    V3 xyz() const { return V3(s().x, s().y, s().z); }
    V3 xzx() const { return V3(s().x, s().z, s().x); }
    V3 xzy() const { return V3(s().x, s().z, s().y); }
    V3 xzz() const { return V3(s().x, s().z, s().z); }
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    V3 yxz() const { return V3(s().y, s().x, s().z); }
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    V3 yyz() const { return V3(s().y, s().y, s().z); }
    V3 yzx() const { return V3(s().y, s().z, s().x); }
    V3 yzy() const { return V3(s().y, s().z, s().y); }
    V3 yzz() const { return V3(s().y, s().z, s().z); }
    V3 zxx() const { return V3(s().z, s().x, s().x); }
    V3 zxy() const { return V3(s().z, s().x, s().y); }
    V3 zxz() const { return V3(s().z, s().x, s().z); }
    V3 zyx() const { return V3(s().z, s().y, s().x); }
    V3 zyy() const { return V3(s().z, s().y, s().y); }
    V3 zyz() const { return V3(s().z, s().y, s().z); }
    V3 zzx() const { return V3(s().z, s().z, s().x); }
    V3 zzy() const { return V3(s().z, s().z, s().y); }
    V3 zzz() const { return V3(s().z, s().z, s().z); }
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    V4 xxxz() const { return V4(s().x, s().x, s().x, s().z); }
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    V4 xxyz() const { return V4(s().x, s().x, s().y, s().z); }
    V4 xxzx() const { return V4(s().x, s().x, s().z, s().x); }
    V4 xxzy() const { return V4(s().x, s().x, s().z, s().y); }
    V4 xxzz() const { return V4(s().x, s().x, s().z, s().z); }
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    V4 xyxz() const { return V4(s().x, s().y, s().x, s().z); }
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    V4 xyyz() const { return V4(s().x, s().y, s().y, s().z); }
    V4 xyzx() const { return V4(s().x, s().y, s().z, s().x); }
    V4 xyzy() const { return V4(s().x, s().y, s().z, s().y); }
    V4 xyzz() const { return V4(s().x, s().y, s().z, s().z); }
    V4 xzxx() const { return V4(s().x, s().z, s().x, s().x); }
    V4 xzxy() const { return V4(s().x, s().z, s().x, s().y); }
    V4 xzxz() const { return V4(s().x, s().z, s().x, s().z); }
    V4 xzyx() const { return V4(s().x, s().z, s().y, s().x); }
    V4 xzyy() const { return V4(s().x, s().z, s().y, s().y); }
    V4 xzyz() const { return V4(s().x, s().z, s().y, s().z); }
    V4 xzzx() const { return V4(s().x, s().z, s().z, s().x); }
    V4 xzzy() const { return V4(s().x, s().z, s().z, s().y); }
    V4 xzzz() const { return V4(s().x, s().z, s().z, s().z); }
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    V4 yxxz() const { return V4(s().y, s().x, s().x, s().z); }
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    V4 yxyz() const { return V4(s().y, s().x, s().y, s().z); }
    V4 yxzx() const { return V4(s().y, s().x, s().z, s().x); }
    V4 yxzy() const { return V4(s().y, s().x, s().z, s().y); }
    V4 yxzz() const { return V4(s().y, s().x, s().z, s().z); }
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    V4 yyxz() const { return V4(s().y, s().y, s().x, s().z); }
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }
    V4 yyyz() const { return V4(s().y, s().y, s().y, s().z); }
    V4 yyzx() const { return V4(s().y, s().y, s().z, s().x); }
    V4 yyzy() const { return V4(s().y, s().y, s().z, s().y); }
    V4 yyzz() const { return V4(s().y, s().y, s().z, s().z); }
    V4 yzxx() const { return V4(s().y, s().z, s().x, s().x); }
    V4 yzxy() const { return V4(s().y, s().z, s().x, s().y); }
    V4 yzxz() const { return V4(s().y, s().z, s().x, s().z); }
    V4 yzyx() const { return V4(s().y, s().z, s().y, s().x); }
    V4 yzyy() const { return V4(s().y, s().z, s().y, s().y); }
    V4 yzyz() const { return V4(s().y, s().z, s().y, s().z); }
    V4 yzzx() const { return V4(s().y, s().z, s().z, s().x); }
    V4 yzzy() const { return V4(s().y, s().z, s().z, s().y); }
    V4 yzzz() const { return V4(s().y, s().z, s().z, s().z); }
    V4 zxxx() const { return V4(s().z, s().x, s().x, s().x); }
    V4 zxxy() const { return V4(s().z, s().x, s().x, s().y); }
    V4 zxxz() const { return V4(s().z, s().x, s().x, s().z); }
    V4 zxyx() const { return V4(s().z, s().x, s().y, s().x); }
    V4 zxyy() const { return V4(s().z, s().x, s().y, s().y); }
    V4 zxyz() const { return V4(s().z, s().x, s().y, s().z); }
    V4 zxzx() const { return V4(s().z, s().x, s().z, s().x); }
    V4 zxzy() const { return V4(s().z, s().x, s().z, s().y); }
    V4 zxzz() const { return V4(s().z, s().x, s().z, s().z); }
    V4 zyxx() const { return V4(s().z, s().y, s().x, s().x); }
    V4 zyxy() const { return V4(s().z, s().y, s().x, s().y); }
    V4 zyxz() const { return V4(s().z, s().y, s().x, s().z); }
    V4 zyyx() const { return V4(s().z, s().y, s().y, s().x); }
    V4 zyyy() const { return V4(s().z, s().y, s().y, s().y); }
    V4 zyyz() const { return V4(s().z, s().y, s().y, s().z); }
    V4 zyzx() const { return V4(s().z, s().y, s().z, s().x); }
    V4 zyzy() const { return V4(s().z, s().y, s().z, s().y); }
    V4 zyzz() const { return V4(s().z, s().y, s().z, s().z); }
    V4 zzxx() const { return V4(s().z, s().z, s().x, s().x); }
    V4 zzxy() const { return V4(s().z, s().z, s().x, s().y); }
    V4 zzxz() const { return V4(s().z, s().z, s().x, s().z); }
    V4 zzyx() const { return V4(s().z, s().z, s().y, s().x); }
    V4 zzyy() const { return V4(s().z, s().z, s().y, s().y); }
    V4 zzyz() const { return V4(s().z, s().z, s().y, s().z); }
    V4 zzzx() const { return V4(s().z, s().z, s().z, s().x); }
    V4 zzzy() const { return V4(s().z, s().z, s().z, s().y); }
    V4 zzzz() const { return V4(s().z, s().z, s().z, s().z); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

template <class Derived, class V2 = Vector2, class V3 = Vector3, class V4 = Vector4, class Base = NoSwizzleBase>
class Swizzles4 : public Base {
public:
    using Base::Base;

    V2 xx() const { return V2(s().x, s().x); }
    V2 xy() const { return V2(s().x, s().y); }
    V2 xz() const { return V2(s().x, s().z); }
    V2 xw() const { return V2(s().x, s().w); }
    V2 yx() const { return V2(s().y, s().x); }
    V2 yy() const { return V2(s().y, s().y); }
    V2 yz() const { return V2(s().y, s().z); }
    V2 yw() const { return V2(s().y, s().w); }
    V2 zx() const { return V2(s().z, s().x); }
    V2 zy() const { return V2(s().z, s().y); }
    V2 zz() const { return V2(s().z, s().z); }
    V2 zw() const { return V2(s().z, s().w); }
    V2 wx() const { return V2(s().w, s().x); }
    V2 wy() const { return V2(s().w, s().y); }
    V2 wz() const { return V2(s().w, s().z); }
    V2 ww() const { return V2(s().w, s().w); }
    V3 xxx() const { return V3(s().x, s().x, s().x); }
    V3 xxy() const { return V3(s().x, s().x, s().y); }
    V3 xxz() const { return V3(s().x, s().x, s().z); }
    V3 xxw() const { return V3(s().x, s().x, s().w); }
    V3 xyx() const { return V3(s().x, s().y, s().x); }
    V3 xyy() const { return V3(s().x, s().y, s().y); }
    V3 xyz() const { return V3(s().x, s().y, s().z); }
    V3 xyw() const { return V3(s().x, s().y, s().w); }
    V3 xzx() const { return V3(s().x, s().z, s().x); }
    V3 xzy() const { return V3(s().x, s().z, s().y); }
    V3 xzz() const { return V3(s().x, s().z, s().z); }
    V3 xzw() const { return V3(s().x, s().z, s().w); }
    V3 xwx() const { return V3(s().x, s().w, s().x); }
    V3 xwy() const { return V3(s().x, s().w, s().y); }
    V3 xwz() const { return V3(s().x, s().w, s().z); }
    V3 xww() const { return V3(s().x, s().w, s().w); }
    V3 yxx() const { return V3(s().y, s().x, s().x); }
    V3 yxy() const { return V3(s().y, s().x, s().y); }
    V3 yxz() const { return V3(s().y, s().x, s().z); }
    V3 yxw() const { return V3(s().y, s().x, s().w); }
    V3 yyx() const { return V3(s().y, s().y, s().x); }
    V3 yyy() const { return V3(s().y, s().y, s().y); }
    V3 yyz() const { return V3(s().y, s().y, s().z); }
    V3 yyw() const { return V3(s().y, s().y, s().w); }
    V3 yzx() const { return V3(s().y, s().z, s().x); }
    V3 yzy() const { return V3(s().y, s().z, s().y); }
    V3 yzz() const { return V3(s().y, s().z, s().z); }
    V3 yzw() const { return V3(s().y, s().z, s().w); }
    V3 ywx() const { return V3(s().y, s().w, s().x); }
    V3 ywy() const { return V3(s().y, s().w, s().y); }
    V3 ywz() const { return V3(s().y, s().w, s().z); }
    V3 yww() const { return V3(s().y, s().w, s().w); }
    V3 zxx() const { return V3(s().z, s().x, s().x); }
    V3 zxy() const { return V3(s().z, s().x, s().y); }
    V3 zxz() const { return V3(s().z, s().x, s().z); }
    V3 zxw() const { return V3(s().z, s().x, s().w); }
    V3 zyx() const { return V3(s().z, s().y, s().x); }
    V3 zyy() const { return V3(s().z, s().y, s().y); }
    V3 zyz() const { return V3(s().z, s().y, s().z); }
    V3 zyw() const { return V3(s().z, s().y, s().w); }
    V3 zzx() const { return V3(s().z, s().z, s().x); }
    V3 zzy() const { return V3(s().z, s().z, s().y); }
    V3 zzz() const { return V3(s().z, s().z, s().z); }
    V3 zzw() const { return V3(s().z, s().z, s().w); }
    V3 zwx() const { return V3(s().z, s().w, s().x); }
    V3 zwy() const { return V3(s().z, s().w, s().y); }
    V3 zwz() const { return V3(s().z, s().w, s().z); }
    V3 zww() const { return V3(s().z, s().w, s().w); }
    V3 wxx() const { return V3(s().w, s().x, s().x); }
    V3 wxy() const { return V3(s().w, s().x, s().y); }
    V3 wxz() const { return V3(s().w, s().x, s().z); }
    V3 wxw() const { return V3(s().w, s().x, s().w); }
    V3 wyx() const { return V3(s().w, s().y, s().x); }
    V3 wyy() const { return V3(s().w, s().y, s().y); }
    V3 wyz() const { return V3(s().w, s().y, s().z); }
    V3 wyw() const { return V3(s().w, s().y, s().w); }
    V3 wzx() const { return V3(s().w, s().z, s().x); }
    V3 wzy() const { return V3(s().w, s().z, s().y); }
    V3 wzz() const { return V3(s().w, s().z, s().z); }
    V3 wzw() const { return V3(s().w, s().z, s().w); }
    V3 wwx() const { return V3(s().w, s().w, s().x); }
    V3 wwy() const { return V3(s().w, s().w, s().y); }
    V3 wwz() const { return V3(s().w, s().w, s().z); }
    V3 www() const { return V3(s().w, s().w, s().w); }
    V4 xxxx() const { return V4(s().x, s().x, s().x, s().x); }
    V4 xxxy() const { return V4(s().x, s().x, s().x, s().y); }
    V4 xxxz() const { return V4(s().x, s().x, s().x, s().z); }
    V4 xxxw() const { return V4(s().x, s().x, s().x, s().w); }
    V4 xxyx() const { return V4(s().x, s().x, s().y, s().x); }
    V4 xxyy() const { return V4(s().x, s().x, s().y, s().y); }
    V4 xxyz() const { return V4(s().x, s().x, s().y, s().z); }
    V4 xxyw() const { return V4(s().x, s().x, s().y, s().w); }
    V4 xxzx() const { return V4(s().x, s().x, s().z, s().x); }
    V4 xxzy() const { return V4(s().x, s().x, s().z, s().y); }
    V4 xxzz() const { return V4(s().x, s().x, s().z, s().z); }
    V4 xxzw() const { return V4(s().x, s().x, s().z, s().w); }
    V4 xxwx() const { return V4(s().x, s().x, s().w, s().x); }
    V4 xxwy() const { return V4(s().x, s().x, s().w, s().y); }
    V4 xxwz() const { return V4(s().x, s().x, s().w, s().z); }
    V4 xxww() const { return V4(s().x, s().x, s().w, s().w); }
    V4 xyxx() const { return V4(s().x, s().y, s().x, s().x); }
    V4 xyxy() const { return V4(s().x, s().y, s().x, s().y); }
    V4 xyxz() const { return V4(s().x, s().y, s().x, s().z); }
    V4 xyxw() const { return V4(s().x, s().y, s().x, s().w); }
    V4 xyyx() const { return V4(s().x, s().y, s().y, s().x); }
    V4 xyyy() const { return V4(s().x, s().y, s().y, s().y); }
    V4 xyyz() const { return V4(s().x, s().y, s().y, s().z); }
    V4 xyyw() const { return V4(s().x, s().y, s().y, s().w); }
    V4 xyzx() const { return V4(s().x, s().y, s().z, s().x); }
    V4 xyzy() const { return V4(s().x, s().y, s().z, s().y); }
    V4 xyzz() const { return V4(s().x, s().y, s().z, s().z); }
    V4 xyzw() const { return V4(s().x, s().y, s().z, s().w); }
    V4 xywx() const { return V4(s().x, s().y, s().w, s().x); }
    V4 xywy() const { return V4(s().x, s().y, s().w, s().y); }
    V4 xywz() const { return V4(s().x, s().y, s().w, s().z); }
    V4 xyww() const { return V4(s().x, s().y, s().w, s().w); }
    V4 xzxx() const { return V4(s().x, s().z, s().x, s().x); }
    V4 xzxy() const { return V4(s().x, s().z, s().x, s().y); }
    V4 xzxz() const { return V4(s().x, s().z, s().x, s().z); }
    V4 xzxw() const { return V4(s().x, s().z, s().x, s().w); }
    V4 xzyx() const { return V4(s().x, s().z, s().y, s().x); }
    V4 xzyy() const { return V4(s().x, s().z, s().y, s().y); }
    V4 xzyz() const { return V4(s().x, s().z, s().y, s().z); }
    V4 xzyw() const { return V4(s().x, s().z, s().y, s().w); }
    V4 xzzx() const { return V4(s().x, s().z, s().z, s().x); }
    V4 xzzy() const { return V4(s().x, s().z, s().z, s().y); }
    V4 xzzz() const { return V4(s().x, s().z, s().z, s().z); }
    V4 xzzw() const { return V4(s().x, s().z, s().z, s().w); }
    V4 xzwx() const { return V4(s().x, s().z, s().w, s().x); }
    V4 xzwy() const { return V4(s().x, s().z, s().w, s().y); }
    V4 xzwz() const { return V4(s().x, s().z, s().w, s().z); }
    V4 xzww() const { return V4(s().x, s().z, s().w, s().w); }
    V4 xwxx() const { return V4(s().x, s().w, s().x, s().x); }
    V4 xwxy() const { return V4(s().x, s().w, s().x, s().y); }
    V4 xwxz() const { return V4(s().x, s().w, s().x, s().z); }
    V4 xwxw() const { return V4(s().x, s().w, s().x, s().w); }
    V4 xwyx() const { return V4(s().x, s().w, s().y, s().x); }
    V4 xwyy() const { return V4(s().x, s().w, s().y, s().y); }
    V4 xwyz() const { return V4(s().x, s().w, s().y, s().z); }
    V4 xwyw() const { return V4(s().x, s().w, s().y, s().w); }
    V4 xwzx() const { return V4(s().x, s().w, s().z, s().x); }
    V4 xwzy() const { return V4(s().x, s().w, s().z, s().y); }
    V4 xwzz() const { return V4(s().x, s().w, s().z, s().z); }
    V4 xwzw() const { return V4(s().x, s().w, s().z, s().w); }
    V4 xwwx() const { return V4(s().x, s().w, s().w, s().x); }
    V4 xwwy() const { return V4(s().x, s().w, s().w, s().y); }
    V4 xwwz() const { return V4(s().x, s().w, s().w, s().z); }
    V4 xwww() const { return V4(s().x, s().w, s().w, s().w); }
    V4 yxxx() const { return V4(s().y, s().x, s().x, s().x); }
    V4 yxxy() const { return V4(s().y, s().x, s().x, s().y); }
    V4 yxxz() const { return V4(s().y, s().x, s().x, s().z); }
    V4 yxxw() const { return V4(s().y, s().x, s().x, s().w); }
    V4 yxyx() const { return V4(s().y, s().x, s().y, s().x); }
    V4 yxyy() const { return V4(s().y, s().x, s().y, s().y); }
    V4 yxyz() const { return V4(s().y, s().x, s().y, s().z); }
    V4 yxyw() const { return V4(s().y, s().x, s().y, s().w); }
    V4 yxzx() const { return V4(s().y, s().x, s().z, s().x); }
    V4 yxzy() const { return V4(s().y, s().x, s().z, s().y); }
    V4 yxzz() const { return V4(s().y, s().x, s().z, s().z); }
    V4 yxzw() const { return V4(s().y, s().x, s().z, s().w); }
    V4 yxwx() const { return V4(s().y, s().x, s().w, s().x); }
    V4 yxwy() const { return V4(s().y, s().x, s().w, s().y); }
    V4 yxwz() const { return V4(s().y, s().x, s().w, s().z); }
    V4 yxww() const { return V4(s().y, s().x, s().w, s().w); }
    V4 yyxx() const { return V4(s().y, s().y, s().x, s().x); }
    V4 yyxy() const { return V4(s().y, s().y, s().x, s().y); }
    V4 yyxz() const { return V4(s().y, s().y, s().x, s().z); }
    V4 yyxw() const { return V4(s().y, s().y, s().x, s().w); }
    V4 yyyx() const { return V4(s().y, s().y, s().y, s().x); }
    V4 yyyy() const { return V4(s().y, s().y, s().y, s().y); }
    V4 yyyz() const { return V4(s().y, s().y, s().y, s().z); }
    V4 yyyw() const { return V4(s().y, s().y, s().y, s().w); }
    V4 yyzx() const { return V4(s().y, s().y, s().z, s().x); }
    V4 yyzy() const { return V4(s().y, s().y, s().z, s().y); }
    V4 yyzz() const { return V4(s().y, s().y, s().z, s().z); }
    V4 yyzw() const { return V4(s().y, s().y, s().z, s().w); }
    V4 yywx() const { return V4(s().y, s().y, s().w, s().x); }
    V4 yywy() const { return V4(s().y, s().y, s().w, s().y); }
    V4 yywz() const { return V4(s().y, s().y, s().w, s().z); }
    V4 yyww() const { return V4(s().y, s().y, s().w, s().w); }
    V4 yzxx() const { return V4(s().y, s().z, s().x, s().x); }
    V4 yzxy() const { return V4(s().y, s().z, s().x, s().y); }
    V4 yzxz() const { return V4(s().y, s().z, s().x, s().z); }
    V4 yzxw() const { return V4(s().y, s().z, s().x, s().w); }
    V4 yzyx() const { return V4(s().y, s().z, s().y, s().x); }
    V4 yzyy() const { return V4(s().y, s().z, s().y, s().y); }
    V4 yzyz() const { return V4(s().y, s().z, s().y, s().z); }
    V4 yzyw() const { return V4(s().y, s().z, s().y, s().w); }
    V4 yzzx() const { return V4(s().y, s().z, s().z, s().x); }
    V4 yzzy() const { return V4(s().y, s().z, s().z, s().y); }
    V4 yzzz() const { return V4(s().y, s().z, s().z, s().z); }
    V4 yzzw() const { return V4(s().y, s().z, s().z, s().w); }
    V4 yzwx() const { return V4(s().y, s().z, s().w, s().x); }
    V4 yzwy() const { return V4(s().y, s().z, s().w, s().y); }
    V4 yzwz() const { return V4(s().y, s().z, s().w, s().z); }
    V4 yzww() const { return V4(s().y, s().z, s().w, s().w); }
    V4 ywxx() const { return V4(s().y, s().w, s().x, s().x); }
    V4 ywxy() const { return V4(s().y, s().w, s().x, s().y); }
    V4 ywxz() const { return V4(s().y, s().w, s().x, s().z); }
    V4 ywxw() const { return V4(s().y, s().w, s().x, s().w); }
    V4 ywyx() const { return V4(s().y, s().w, s().y, s().x); }
    V4 ywyy() const { return V4(s().y, s().w, s().y, s().y); }
    V4 ywyz() const { return V4(s().y, s().w, s().y, s().z); }
    V4 ywyw() const { return V4(s().y, s().w, s().y, s().w); }
    V4 ywzx() const { return V4(s().y, s().w, s().z, s().x); }
    V4 ywzy() const { return V4(s().y, s().w, s().z, s().y); }
    V4 ywzz() const { return V4(s().y, s().w, s().z, s().z); }
    V4 ywzw() const { return V4(s().y, s().w, s().z, s().w); }
    V4 ywwx() const { return V4(s().y, s().w, s().w, s().x); }
    V4 ywwy() const { return V4(s().y, s().w, s().w, s().y); }
    V4 ywwz() const { return V4(s().y, s().w, s().w, s().z); }
    V4 ywww() const { return V4(s().y, s().w, s().w, s().w); }
    V4 zxxx() const { return V4(s().z, s().x, s().x, s().x); }
    V4 zxxy() const { return V4(s().z, s().x, s().x, s().y); }
    V4 zxxz() const { return V4(s().z, s().x, s().x, s().z); }
    V4 zxxw() const { return V4(s().z, s().x, s().x, s().w); }
    V4 zxyx() const { return V4(s().z, s().x, s().y, s().x); }
    V4 zxyy() const { return V4(s().z, s().x, s().y, s().y); }
    V4 zxyz() const { return V4(s().z, s().x, s().y, s().z); }
    V4 zxyw() const { return V4(s().z, s().x, s().y, s().w); }
    V4 zxzx() const { return V4(s().z, s().x, s().z, s().x); }
    V4 zxzy() const { return V4(s().z, s().x, s().z, s().y); }
    V4 zxzz() const { return V4(s().z, s().x, s().z, s().z); }
    V4 zxzw() const { return V4(s().z, s().x, s().z, s().w); }
    V4 zxwx() const { return V4(s().z, s().x, s().w, s().x); }
    V4 zxwy() const { return V4(s().z, s().x, s().w, s().y); }
    V4 zxwz() const { return V4(s().z, s().x, s().w, s().z); }
    V4 zxww() const { return V4(s().z, s().x, s().w, s().w); }
    V4 zyxx() const { return V4(s().z, s().y, s().x, s().x); }
    V4 zyxy() const { return V4(s().z, s().y, s().x, s().y); }
    V4 zyxz() const { return V4(s().z, s().y, s().x, s().z); }
    V4 zyxw() const { return V4(s().z, s().y, s().x, s().w); }
    V4 zyyx() const { return V4(s().z, s().y, s().y, s().x); }
    V4 zyyy() const { return V4(s().z, s().y, s().y, s().y); }
    V4 zyyz() const { return V4(s().z, s().y, s().y, s().z); }
    V4 zyyw() const { return V4(s().z, s().y, s().y, s().w); }
    V4 zyzx() const { return V4(s().z, s().y, s().z, s().x); }
    V4 zyzy() const { return V4(s().z, s().y, s().z, s().y); }
    V4 zyzz() const { return V4(s().z, s().y, s().z, s().z); }
    V4 zyzw() const { return V4(s().z, s().y, s().z, s().w); }
    V4 zywx() const { return V4(s().z, s().y, s().w, s().x); }
    V4 zywy() const { return V4(s().z, s().y, s().w, s().y); }
    V4 zywz() const { return V4(s().z, s().y, s().w, s().z); }
    V4 zyww() const { return V4(s().z, s().y, s().w, s().w); }
    V4 zzxx() const { return V4(s().z, s().z, s().x, s().x); }
    V4 zzxy() const { return V4(s().z, s().z, s().x, s().y); }
    V4 zzxz() const { return V4(s().z, s().z, s().x, s().z); }
    V4 zzxw() const { return V4(s().z, s().z, s().x, s().w); }
    V4 zzyx() const { return V4(s().z, s().z, s().y, s().x); }
    V4 zzyy() const { return V4(s().z, s().z, s().y, s().y); }
    V4 zzyz() const { return V4(s().z, s().z, s().y, s().z); }
    V4 zzyw() const { return V4(s().z, s().z, s().y, s().w); }
    V4 zzzx() const { return V4(s().z, s().z, s().z, s().x); }
    V4 zzzy() const { return V4(s().z, s().z, s().z, s().y); }
    V4 zzzz() const { return V4(s().z, s().z, s().z, s().z); }
    V4 zzzw() const { return V4(s().z, s().z, s().z, s().w); }
    V4 zzwx() const { return V4(s().z, s().z, s().w, s().x); }
    V4 zzwy() const { return V4(s().z, s().z, s().w, s().y); }
    V4 zzwz() const { return V4(s().z, s().z, s().w, s().z); }
    V4 zzww() const { return V4(s().z, s().z, s().w, s().w); }
    V4 zwxx() const { return V4(s().z, s().w, s().x, s().x); }
    V4 zwxy() const { return V4(s().z, s().w, s().x, s().y); }
    V4 zwxz() const { return V4(s().z, s().w, s().x, s().z); }
    V4 zwxw() const { return V4(s().z, s().w, s().x, s().w); }
    V4 zwyx() const { return V4(s().z, s().w, s().y, s().x); }
    V4 zwyy() const { return V4(s().z, s().w, s().y, s().y); }
    V4 zwyz() const { return V4(s().z, s().w, s().y, s().z); }
    V4 zwyw() const { return V4(s().z, s().w, s().y, s().w); }
    V4 zwzx() const { return V4(s().z, s().w, s().z, s().x); }
    V4 zwzy() const { return V4(s().z, s().w, s().z, s().y); }
    V4 zwzz() const { return V4(s().z, s().w, s().z, s().z); }
    V4 zwzw() const { return V4(s().z, s().w, s().z, s().w); }
    V4 zwwx() const { return V4(s().z, s().w, s().w, s().x); }
    V4 zwwy() const { return V4(s().z, s().w, s().w, s().y); }
    V4 zwwz() const { return V4(s().z, s().w, s().w, s().z); }
    V4 zwww() const { return V4(s().z, s().w, s().w, s().w); }
    V4 wxxx() const { return V4(s().w, s().x, s().x, s().x); }
    V4 wxxy() const { return V4(s().w, s().x, s().x, s().y); }
    V4 wxxz() const { return V4(s().w, s().x, s().x, s().z); }
    V4 wxxw() const { return V4(s().w, s().x, s().x, s().w); }
    V4 wxyx() const { return V4(s().w, s().x, s().y, s().x); }
    V4 wxyy() const { return V4(s().w, s().x, s().y, s().y); }
    V4 wxyz() const { return V4(s().w, s().x, s().y, s().z); }
    V4 wxyw() const { return V4(s().w, s().x, s().y, s().w); }
    V4 wxzx() const { return V4(s().w, s().x, s().z, s().x); }
    V4 wxzy() const { return V4(s().w, s().x, s().z, s().y); }
    V4 wxzz() const { return V4(s().w, s().x, s().z, s().z); }
    V4 wxzw() const { return V4(s().w, s().x, s().z, s().w); }
    V4 wxwx() const { return V4(s().w, s().x, s().w, s().x); }
    V4 wxwy() const { return V4(s().w, s().x, s().w, s().y); }
    V4 wxwz() const { return V4(s().w, s().x, s().w, s().z); }
    V4 wxww() const { return V4(s().w, s().x, s().w, s().w); }
    V4 wyxx() const { return V4(s().w, s().y, s().x, s().x); }
    V4 wyxy() const { return V4(s().w, s().y, s().x, s().y); }
    V4 wyxz() const { return V4(s().w, s().y, s().x, s().z); }
    V4 wyxw() const { return V4(s().w, s().y, s().x, s().w); }
    V4 wyyx() const { return V4(s().w, s().y, s().y, s().x); }
    V4 wyyy() const { return V4(s().w, s().y, s().y, s().y); }
    V4 wyyz() const { return V4(s().w, s().y, s().y, s().z); }
    V4 wyyw() const { return V4(s().w, s().y, s().y, s().w); }
    V4 wyzx() const { return V4(s().w, s().y, s().z, s().x); }
    V4 wyzy() const { return V4(s().w, s().y, s().z, s().y); }
    V4 wyzz() const { return V4(s().w, s().y, s().z, s().z); }
    V4 wyzw() const { return V4(s().w, s().y, s().z, s().w); }
    V4 wywx() const { return V4(s().w, s().y, s().w, s().x); }
    V4 wywy() const { return V4(s().w, s().y, s().w, s().y); }
    V4 wywz() const { return V4(s().w, s().y, s().w, s().z); }
    V4 wyww() const { return V4(s().w, s().y, s().w, s().w); }
    V4 wzxx() const { return V4(s().w, s().z, s().x, s().x); }
    V4 wzxy() const { return V4(s().w, s().z, s().x, s().y); }
    V4 wzxz() const { return V4(s().w, s().z, s().x, s().z); }
    V4 wzxw() const { return V4(s().w, s().z, s().x, s().w); }
    V4 wzyx() const { return V4(s().w, s().z, s().y, s().x); }
    V4 wzyy() const { return V4(s().w, s().z, s().y, s().y); }
    V4 wzyz() const { return V4(s().w, s().z, s().y, s().z); }
    V4 wzyw() const { return V4(s().w, s().z, s().y, s().w); }
    V4 wzzx() const { return V4(s().w, s().z, s().z, s().x); }
    V4 wzzy() const { return V4(s().w, s().z, s().z, s().y); }
    V4 wzzz() const { return V4(s().w, s().z, s().z, s().z); }
    V4 wzzw() const { return V4(s().w, s().z, s().z, s().w); }
    V4 wzwx() const { return V4(s().w, s().z, s().w, s().x); }
    V4 wzwy() const { return V4(s().w, s().z, s().w, s().y); }
    V4 wzwz() const { return V4(s().w, s().z, s().w, s().z); }
    V4 wzww() const { return V4(s().w, s().z, s().w, s().w); }
    V4 wwxx() const { return V4(s().w, s().w, s().x, s().x); }
    V4 wwxy() const { return V4(s().w, s().w, s().x, s().y); }
    V4 wwxz() const { return V4(s().w, s().w, s().x, s().z); }
    V4 wwxw() const { return V4(s().w, s().w, s().x, s().w); }
    V4 wwyx() const { return V4(s().w, s().w, s().y, s().x); }
    V4 wwyy() const { return V4(s().w, s().w, s().y, s().y); }
    V4 wwyz() const { return V4(s().w, s().w, s().y, s().z); }
    V4 wwyw() const { return V4(s().w, s().w, s().y, s().w); }
    V4 wwzx() const { return V4(s().w, s().w, s().z, s().x); }
    V4 wwzy() const { return V4(s().w, s().w, s().z, s().y); }
    V4 wwzz() const { return V4(s().w, s().w, s().z, s().z); }
    V4 wwzw() const { return V4(s().w, s().w, s().z, s().w); }
    V4 wwwx() const { return V4(s().w, s().w, s().w, s().x); }
    V4 wwwy() const { return V4(s().w, s().w, s().w, s().y); }
    V4 wwwz() const { return V4(s().w, s().w, s().w, s().z); }
    V4 wwww() const { return V4(s().w, s().w, s().w, s().w); }

private:
    const Derived& s() const { return static_cast<const Derived&>(*this); }
};

}  // namespace CVB
