// Reads colours and splines from arbitrary input and puts what comes out through the
// operations that loop, search or format. Input layout: a mode byte, then the data. Mode bit 0
// picks big-endian; bit 1 parses the data as Any text and reads Color3, Color4, a spline mode,
// a Spline<Color3> table and an UprightSpline from it; otherwise the data is the binary form of
// an UprightSpline followed by colours. A read either succeeds or throws a ParseError (or the
// reader's end-of-data string); evaluation at any time must finish promptly.
#include "CVB/Any.h"
#include "CVB/AnyTableReader.h"
#include "CVB/BinaryInput.h"
#include "CVB/Color3.h"
#include "CVB/Color4.h"
#include "CVB/FileNotFound.h"
#include "CVB/ParseError.h"
#include "CVB/Spline.h"
#include "CVB/UprightSpline.h"
#include "CVB/debugAssert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

using namespace CVB;

volatile float g_sink;

// Refused key times are reported through the failure check and then thrown; the fuzzer lets
// the report pass so that the exception is what it sees.
bool continueAfterFailure(const char*, const std::string&, const char*, int, bool) {
    return false;
}

template <class S>
void probe(const S& spline, const float* times, int count) {
    const float special[] = {0.0f, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float s : special) {
        int i;
        float u;
        spline.computeIndex(s, i, u);
        g_sink = u + static_cast<float>(i);
        (void)spline.evaluate(s);
    }
    for (int k = 0; k < count; ++k) {
        (void)spline.evaluate(times[k]);
    }
    g_sink = spline.duration();
}

void readText(const std::string& text) {
    Any any;
    try {
        any = Any::parse(text);
    } catch (const ParseError&) {
        return;
    } catch (const FileNotFound&) {
        return;
    } catch (const std::string&) {
        return;
    }
    try {
        const Color3 c(any);
        g_sink = c.RGBTosRGB().sRGBToRGB().sum() + Color3::fromHSV(Color3::toHSV(c)).sum();
        g_sink = static_cast<float>(c.toString().size());
    } catch (const ParseError&) {
    }
    try {
        const Color4 c(any);
        g_sink = (c / c.a).sum();
    } catch (const ParseError&) {
    }
    try {
        g_sink = static_cast<float>(static_cast<int>(SplineExtrapolationMode(any)));
    } catch (const ParseError&) {
    }
    try {
        Spline<Color3> spline;
        AnyTableReader reader(any);
        spline.init(reader);
        probe(spline, nullptr, 0);
        (void)spline.toAny("S").unparse();
    } catch (const ParseError&) {
    }
    try {
        const UprightSpline spline(any);
        probe(spline, nullptr, 0);
        (void)spline.toAny().unparse();
    } catch (const ParseError&) {
    }
}

void readBinary(const std::uint8_t* data, std::size_t size, CVBEndian endian) {
    BinaryInput in(data, static_cast<std::int64_t>(size), endian);
    try {
        UprightSpline spline;
        spline.deserialize(in);
        float times[4] = {};
        for (float& t : times) {
            t = in.readFloat32();
        }
        probe(spline, times, 4);
        g_sink = Color3(in).sum() + Color4(in).sum();
        g_sink = Color3(Color3unorm8(in)).sum();
    } catch (const ParseError&) {
    } catch (const char*) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setFailureHook(&continueAfterFailure), true);
    (void)ready;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const CVBEndian endian = (mode & 1) != 0 ? ENDIAN_BIG : ENDIAN_LITTLE;
    if ((mode & 2) != 0) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        // Include pragmas would reach for files outside the input.
        if (text.find("include") == std::string::npos) {
            readText(text);
        }
    } else {
        readBinary(data + 1, size - 1, endian);
    }
    return 0;
}
