/*
 * Converts float colours to eight bits per channel and stores each channel's raw bits as one byte,
 * in the order r, g, b and, for four channels, a. The stream thus holds three or four bytes per
 * colour, without padding.
 */
#include "CVB/Color3unorm8.h"
#include "CVB/Color4unorm8.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Color3.h"
#include "CVB/Color4.h"

namespace CVB {

Color3unorm8::Color3unorm8(const Color3& c) : r(c.r), g(c.g), b(c.b) {}

void Color3unorm8::serialize(BinaryOutput& bo) const {
    bo.writeUInt8(r.bits);
    bo.writeUInt8(g.bits);
    bo.writeUInt8(b.bits);
}

void Color3unorm8::deserialize(BinaryInput& bi) {
    // Reads in the order that serialize writes.
    r.bits = bi.readUInt8();
    g.bits = bi.readUInt8();
    b.bits = bi.readUInt8();
}

Color4unorm8::Color4unorm8(const Color4& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}

void Color4unorm8::serialize(BinaryOutput& bo) const {
    bo.writeUInt8(r.bits);
    bo.writeUInt8(g.bits);
    bo.writeUInt8(b.bits);
    bo.writeUInt8(a.bits);
}

void Color4unorm8::deserialize(BinaryInput& bi) {
    r.bits = bi.readUInt8();
    g.bits = bi.readUInt8();
    b.bits = bi.readUInt8();
    a.bits = bi.readUInt8();
}

}  // namespace CVB
