// The math types against the same operations of two header-only math libraries (GLM, and
// Eigen's fixed-size types), over arrays of a million elements built with the same compiler
// flags: Vector3 normalize, dot and cross, Matrix3 * Vector3, Matrix4 * Matrix4,
// Matrix4::inverse, Quat::slerp, Quat to Matrix3 and CoordinateFrame::pointToWorldSpace.
// Each library reads the same numbers; only the layout of its types differs.
#include "CVB/CoordinateFrame.h"
#include "CVB/Matrix3.h"
#include "CVB/Matrix4.h"
#include "CVB/Quat.h"
#include "CVB/Vector3.h"
#include "ratio.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Every input and output array has this length, and mapArray indexes both up to it without
// checking their sizes.
constexpr std::size_t kCount = 1'000'000;

// kCount * n floats in [-1, 1], the same for every library.
const std::vector<float>& numbers(std::size_t n) {
    // One buffer serves all benchmarks and only ever grows. A larger request may move it and
    // rewrites its contents, so a pointer into it must not be kept across calls; build copies what
    // it needs before returning.
    static std::vector<float> values;
    if (values.size() < kCount * n) {
        // Growth refills from the first element with a freshly seeded generator, so the leading
        // numbers come out the same as before. Inputs therefore do not depend on which benchmark
        // ran first or on a filter that leaves some out.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        values.resize(kCount * n);
        for (float& v : values) {
            v = u(rng);
        }
    }
    return values;
}

// Element i is made from the floatsEach numbers that start at i * floatsEach + offset. Two arrays
// built with different offsets thus hold different but overlapping values, and two libraries given
// the same arguments see identical input.
template <class T, class Make>
std::vector<T> build(std::size_t floatsEach, std::size_t offset, Make make) {
    // Asking for floatsEach + offset numbers per element leaves room for the shift. With 3 floats
    // and offset 1 the last element reads indices 2,999,998 to 3,000,000, one past what 3 per
    // element would provide; 4 per element gives 4,000,000.
    const std::vector<float>& f = numbers(floatsEach + offset);
    std::vector<T> out;
    out.reserve(kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        out.push_back(make(&f[i * floatsEach + offset]));
    }
    return out;
}

// Unit quaternions from the shared numbers; every library normalises the same four values.
template <class T, class Make>
std::vector<T> unitQuats(std::size_t offset, Make make) {
    // The length is computed here in plain floats, not by each library's own normalise, so that
    // rounding cannot give the libraries different inputs. The result is passed to make in the
    // order x, y, z, w.
    return build<T>(4, offset, [&](const float* p) {
        const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3]);
        return make(p[0] / n, p[1] / n, p[2] / n, p[3] / n);
    });
}

// Maps in[i] to out[i] with op, once per iteration over the whole array.
template <class In, class Out, class Op>
void mapArray(benchmark::State& state, const std::vector<In>& in, std::vector<Out>& out, Op op) {
    // out must already hold kCount elements, since results are assigned in place; this keeps
    // allocation out of the timing. op also receives the index, which lets two-operand benchmarks
    // fetch the matching element of a second array they capture.
    for (auto _ : state) {
        for (std::size_t i = 0; i < kCount; ++i) {
            out[i] = op(in[i], i);
        }
        // Nothing reads out afterwards, so the compiler could otherwise drop the work. Exposing
        // the pointer and then clobbering memory forces the stores of each pass to be carried out.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One iteration is a full pass over the array, so the item rate counts single operations,
    // while the reported time is for a million of them.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

// These adapters let build produce the same three numbers in each library's vector type; any
// change to the component order has to be made in all three.
const auto ourVec = [](const float* p) { return CVB::Vector3(p[0], p[1], p[2]); };
const auto glmVec = [](const float* p) { return glm::vec3(p[0], p[1], p[2]); };
const auto eigenVec = [](const float* p) { return Eigen::Vector3f(p[0], p[1], p[2]); };

// Normalize

void Normalize_Ours(benchmark::State& state) {
    const auto in = build<CVB::Vector3>(3, 0, ourVec);
    std::vector<CVB::Vector3> out(kCount);
    mapArray(state, in, out, [](const CVB::Vector3& v, std::size_t) { return v.direction(); });
}

void Normalize_GLM(benchmark::State& state) {
    const auto in = build<glm::vec3>(3, 0, glmVec);
    std::vector<glm::vec3> out(kCount);
    mapArray(state, in, out, [](const glm::vec3& v, std::size_t) { return glm::normalize(v); });
}

void Normalize_Eigen(benchmark::State& state) {
    const auto in = build<Eigen::Vector3f>(3, 0, eigenVec);
    std::vector<Eigen::Vector3f> out(kCount);
    mapArray(state, in, out, [](const Eigen::Vector3f& v, std::size_t) -> Eigen::Vector3f { return v.normalized(); });
}

// Dot and cross of in[i] with other[i]

void Dot_Ours(benchmark::State& state) {
    const auto a = build<CVB::Vector3>(3, 0, ourVec);
    // Offset 1 makes the second operand a shifted view of the same stream: a[0] takes numbers 0,
    // 1, 2 and b[0] takes 1, 2, 3. The operands differ, yet each library gets the same pairs.
    const auto b = build<CVB::Vector3>(3, 1, ourVec);
    std::vector<float> out(kCount);
    // b is captured by reference, as a copy would duplicate a million vectors; it outlives the
    // call because mapArray runs op only before it returns.
    mapArray(state, a, out, [&b](const CVB::Vector3& v, std::size_t i) { return v.dot(b[i]); });
}

void Dot_GLM(benchmark::State& state) {
    const auto a = build<glm::vec3>(3, 0, glmVec);
    const auto b = build<glm::vec3>(3, 1, glmVec);
    std::vector<float> out(kCount);
    mapArray(state, a, out, [&b](const glm::vec3& v, std::size_t i) { return glm::dot(v, b[i]); });
}

void Dot_Eigen(benchmark::State& state) {
    const auto a = build<Eigen::Vector3f>(3, 0, eigenVec);
    const auto b = build<Eigen::Vector3f>(3, 1, eigenVec);
    std::vector<float> out(kCount);
    mapArray(state, a, out, [&b](const Eigen::Vector3f& v, std::size_t i) { return v.dot(b[i]); });
}

void Cross_Ours(benchmark::State& state) {
    const auto a = build<CVB::Vector3>(3, 0, ourVec);
    const auto b = build<CVB::Vector3>(3, 1, ourVec);
    std::vector<CVB::Vector3> out(kCount);
    mapArray(state, a, out, [&b](const CVB::Vector3& v, std::size_t i) { return v.cross(b[i]); });
}

void Cross_GLM(benchmark::State& state) {
    const auto a = build<glm::vec3>(3, 0, glmVec);
    const auto b = build<glm::vec3>(3, 1, glmVec);
    std::vector<glm::vec3> out(kCount);
    mapArray(state, a, out, [&b](const glm::vec3& v, std::size_t i) { return glm::cross(v, b[i]); });
}

void Cross_Eigen(benchmark::State& state) {
    const auto a = build<Eigen::Vector3f>(3, 0, eigenVec);
    const auto b = build<Eigen::Vector3f>(3, 1, eigenVec);
    std::vector<Eigen::Vector3f> out(kCount);
    mapArray(state, a, out, [&b](const Eigen::Vector3f& v, std::size_t i) -> Eigen::Vector3f { return v.cross(b[i]); });
}

// One rotation applied to every vector

const float kRotation[9] = {0.36f, 0.48f, -0.8f, -0.8f, 0.6f, 0.0f, 0.48f, 0.64f, 0.6f};

void Matrix3TimesVector_Ours(benchmark::State& state) {
    const auto in = build<CVB::Vector3>(3, 0, ourVec);
    std::vector<CVB::Vector3> out(kCount);
    // Built once before the timing, so the loop measures only the product with each vector.
    const CVB::Matrix3 m(kRotation[0], kRotation[1], kRotation[2], kRotation[3], kRotation[4], kRotation[5],
                         kRotation[6], kRotation[7], kRotation[8]);
    mapArray(state, in, out, [&m](const CVB::Vector3& v, std::size_t) { return m * v; });
}

void Matrix3TimesVector_GLM(benchmark::State& state) {
    const auto in = build<glm::vec3>(3, 0, glmVec);
    std::vector<glm::vec3> out(kCount);
    // Column-major: the transpose of the same row-major numbers is the same matrix.
    const glm::mat3 m = glm::transpose(glm::mat3(kRotation[0], kRotation[1], kRotation[2], kRotation[3], kRotation[4],
                                                 kRotation[5], kRotation[6], kRotation[7], kRotation[8]));
    mapArray(state, in, out, [&m](const glm::vec3& v, std::size_t) { return m * v; });
}

void Matrix3TimesVector_Eigen(benchmark::State& state) {
    const auto in = build<Eigen::Vector3f>(3, 0, eigenVec);
    std::vector<Eigen::Vector3f> out(kCount);
    Eigen::Matrix3f m;
    // Eigen's comma initialiser fills row by row whatever the storage order, so the row-major
    // numbers go in as they stand, without the transpose that GLM needs.
    m << kRotation[0], kRotation[1], kRotation[2], kRotation[3], kRotation[4], kRotation[5], kRotation[6], kRotation[7],
        kRotation[8];
    // In Eigen m * v is an unevaluated expression. The explicit return type makes the lambda
    // compute it and hand back a finished vector, as the other libraries do.
    mapArray(state, in, out, [&m](const Eigen::Vector3f& v, std::size_t) -> Eigen::Vector3f { return m * v; });
}

// 4x4 products and inverses: a diagonally dominant matrix per element, so every inverse exists.

template <class M, class Make>
std::vector<M> matrices4(Make make) {
    // Each matrix takes 16 consecutive numbers. They are copied into a local array because the
    // diagonal is changed and the shared numbers must stay as they are for the other benchmarks.
    return build<M>(16, 0, [&](const float* p) {
        float e[16];
        for (int i = 0; i < 16; ++i) {
            // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 array. Adding 4 moves those
            // entries from [-1, 1] to [3, 5], while the three others in a row add up to at most 3
            // in magnitude; a diagonal value of -0.5 becomes 3.5.
            e[i] = p[i] + (i % 5 == 0 ? 4.0f : 0.0f);
        }
        // e ends with this call, so make has to return a matrix that owns its values and does not
        // refer back to the array.
        return make(e);
    });
}

const auto ourMat4 = [](const float* e) { return CVB::Matrix4(e); };
const auto glmMat4 = [](const float* e) {
    glm::mat4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // GLM indexes the column first, so the indices are swapped to keep the row-major
            // meaning: e[1], row 0 and column 1, lands in m[1][0].
            m[c][r] = e[r * 4 + c];
        }
    }
    return m;
};
const auto eigenMat4 = [](const float* e) {
    // The Map only views e as row-major. Constructing a Matrix4f from it copies the values into
    // Eigen's default column-major layout, so the result stays valid after e is gone.
    return Eigen::Matrix4f(Eigen::Map<const Eigen::Matrix<float, 4, 4, Eigen::RowMajor>>(e));
};

void Matrix4Product_Ours(benchmark::State& state) {
    const auto in = matrices4<CVB::Matrix4>(ourMat4);
    std::vector<CVB::Matrix4> out(kCount);
    // One fixed right-hand operand, copied out of the array, multiplies every element. The same
    // index is used for each library so that they all compute the same products.
    const CVB::Matrix4 b = in[7];
    mapArray(state, in, out, [&b](const CVB::Matrix4& a, std::size_t) { return a * b; });
}

void Matrix4Product_GLM(benchmark::State& state) {
    const auto in = matrices4<glm::mat4>(glmMat4);
    std::vector<glm::mat4> out(kCount);
    const glm::mat4 b = in[7];
    mapArray(state, in, out, [&b](const glm::mat4& a, std::size_t) { return a * b; });
}

void Matrix4Product_Eigen(benchmark::State& state) {
    const auto in = matrices4<Eigen::Matrix4f>(eigenMat4);
    std::vector<Eigen::Matrix4f> out(kCount);
    const Eigen::Matrix4f b = in[7];
    // As with the vector product, the return type forces evaluation; without it the lambda would
    // return a product expression instead of a matrix.
    mapArray(state, in, out, [&b](const Eigen::Matrix4f& a, std::size_t) -> Eigen::Matrix4f { return a * b; });
}

void Matrix4Inverse_Ours(benchmark::State& state) {
    const auto in = matrices4<CVB::Matrix4>(ourMat4);
    std::vector<CVB::Matrix4> out(kCount);
    mapArray(state, in, out, [](const CVB::Matrix4& a, std::size_t) { return a.inverse(); });
}

void Matrix4Inverse_GLM(benchmark::State& state) {
    const auto in = matrices4<glm::mat4>(glmMat4);
    std::vector<glm::mat4> out(kCount);
    mapArray(state, in, out, [](const glm::mat4& a, std::size_t) { return glm::inverse(a); });
}

void Matrix4Inverse_Eigen(benchmark::State& state) {
    const auto in = matrices4<Eigen::Matrix4f>(eigenMat4);
    std::vector<Eigen::Matrix4f> out(kCount);
    // inverse() also returns a lazy expression in Eigen, and the return type makes the lambda do
    // the inversion itself.
    mapArray(state, in, out, [](const Eigen::Matrix4f& a, std::size_t) -> Eigen::Matrix4f { return a.inverse(); });
}

// Quaternions: slerp between neighbours, and the rotation matrix of each.

const auto ourQuat = [](float x, float y, float z, float w) { return CVB::Quat(x, y, z, w); };
// This constructor takes w first, while unitQuats passes it last; keeping the order unchanged
// would compile, since all four are floats, and silently produce a different rotation.
const auto glmQuat = [](float x, float y, float z, float w) { return glm::quat(w, x, y, z); };
// Eigen's constructor wants w first as well, even though it stores the coefficients as x, y, z, w.
const auto eigenQuat = [](float x, float y, float z, float w) { return Eigen::Quaternionf(w, x, y, z); };

void Slerp_Ours(benchmark::State& state) {
    const auto a = unitQuats<CVB::Quat>(0, ourQuat);
    // With four floats per element and offset 1, a[0] uses numbers 0 to 3 and b[0] uses 1 to 4,
    // each normalised separately. The pairs are therefore arbitrary rotations, not nearly equal
    // ones.
    const auto b = unitQuats<CVB::Quat>(1, ourQuat);
    std::vector<CVB::Quat> out(kCount);
    // The fraction 0.3 is measured from q towards b[i]; all three versions must use the same
    // fraction and direction to be comparable.
    mapArray(state, a, out, [&b](const CVB::Quat& q, std::size_t i) { return q.slerp(b[i], 0.3f); });
}

void Slerp_GLM(benchmark::State& state) {
    const auto a = unitQuats<glm::quat>(0, glmQuat);
    const auto b = unitQuats<glm::quat>(1, glmQuat);
    std::vector<glm::quat> out(kCount);
    mapArray(state, a, out, [&b](const glm::quat& q, std::size_t i) { return glm::slerp(q, b[i], 0.3f); });
}

void Slerp_Eigen(benchmark::State& state) {
    const auto a = unitQuats<Eigen::Quaternionf>(0, eigenQuat);
    const auto b = unitQuats<Eigen::Quaternionf>(1, eigenQuat);
    std::vector<Eigen::Quaternionf> out(kCount);
    // Eigen takes the fraction first and the target second, the reverse of the other two calls.
    mapArray(state, a, out, [&b](const Eigen::Quaternionf& q, std::size_t i) { return q.slerp(0.3f, b[i]); });
}

void QuatToMatrix3_Ours(benchmark::State& state) {
    const auto in = unitQuats<CVB::Quat>(0, ourQuat);
    std::vector<CVB::Matrix3> out(kCount);
    mapArray(state, in, out, [](const CVB::Quat& q, std::size_t) { return q.toRotationMatrix(); });
}

void QuatToMatrix3_GLM(benchmark::State& state) {
    const auto in = unitQuats<glm::quat>(0, glmQuat);
    std::vector<glm::mat3> out(kCount);
    mapArray(state, in, out, [](const glm::quat& q, std::size_t) { return glm::mat3_cast(q); });
}

// mat3_cast takes unit length for granted; this is the same work as ours, which normalises.
void QuatToMatrix3Normalized_GLM(benchmark::State& state) {
    const auto in = unitQuats<glm::quat>(0, glmQuat);
    std::vector<glm::mat3> out(kCount);
    // The inputs are unit length already, so normalising changes them by rounding at most; what it
    // adds here is the cost of the extra step.
    mapArray(state, in, out, [](const glm::quat& q, std::size_t) { return glm::mat3_cast(glm::normalize(q)); });
}

void QuatToMatrix3_Eigen(benchmark::State& state) {
    const auto in = unitQuats<Eigen::Quaternionf>(0, eigenQuat);
    std::vector<Eigen::Matrix3f> out(kCount);
    mapArray(state, in, out,
             [](const Eigen::Quaternionf& q, std::size_t) -> Eigen::Matrix3f { return q.toRotationMatrix(); });
}

// Points of an object placed in the world: rotation, translation and a scale.

const CVB::CoordinateFrame& frame() {
    // Created on the first call and shared from then on, so all three versions apply the same
    // placement.
    static const CVB::CoordinateFrame f(CVB::Matrix3::fromEulerAnglesYXZ(0.3f, -0.2f, 1.1f), CVB::Vector3(1, 2, 3),
                                        CVB::Vector3(2, 2, 2));
    return f;
}

void PointToWorldSpace_Ours(benchmark::State& state) {
    const auto in = build<CVB::Vector3>(3, 0, ourVec);
    std::vector<CVB::Vector3> out(kCount);
    // A local copy taken before the timing keeps the call to frame(), with its check for a
    // finished static, out of the loop.
    const CVB::CoordinateFrame f = frame();
    mapArray(state, in, out, [&f](const CVB::Vector3& p, std::size_t) { return f.pointToWorldSpace(p); });
}

void PointToWorldSpace_GLM(benchmark::State& state) {
    const auto in = build<glm::vec3>(3, 0, glmVec);
    std::vector<glm::vec3> out(kCount);
    const CVB::Matrix4 m = frame().toMatrix4();
    // The cast gives a pointer into m, which is a named variable so that it lives through the
    // conversion. glmMat4 reads the 16 floats row by row and stores them by column.
    const glm::mat4 model = glmMat4(static_cast<const float*>(m));
    // A fourth component of 1 makes the matrix's translation apply to the point; with 0 only
    // rotation and scale would. The outer vec3 then drops that component.
    mapArray(state, in, out, [&model](const glm::vec3& p, std::size_t) { return glm::vec3(model * glm::vec4(p, 1.0f)); });
}

void PointToWorldSpace_Eigen(benchmark::State& state) {
    const auto in = build<Eigen::Vector3f>(3, 0, eigenVec);
    std::vector<Eigen::Vector3f> out(kCount);
    const CVB::Matrix4 m = frame().toMatrix4();
    // An Affine transform takes the last row to be 0, 0, 0, 1, so it multiplies a three-component
    // vector directly and adds the translation without an explicit fourth component.
    Eigen::Affine3f model(eigenMat4(static_cast<const float*>(m)));
    mapArray(state, in, out, [&model](const Eigen::Vector3f& p, std::size_t) -> Eigen::Vector3f { return model * p; });
}

}  // namespace

// Registers three functions whose names share a stem, so a new operation needs all three suffixes
// defined. The last line has no semicolon because each use supplies it.
#define MATH_BENCH(name)                                                 \
    BENCHMARK(name##_Ours)->Unit(benchmark::kMillisecond);               \
    BENCHMARK(name##_GLM)->Unit(benchmark::kMillisecond);                \
    BENCHMARK(name##_Eigen)->Unit(benchmark::kMillisecond)

MATH_BENCH(Normalize);
MATH_BENCH(Dot);
MATH_BENCH(Cross);
MATH_BENCH(Matrix3TimesVector);
MATH_BENCH(Matrix4Product);
MATH_BENCH(Matrix4Inverse);
MATH_BENCH(Slerp);
MATH_BENCH(QuatToMatrix3);
// Registered on its own because this variant exists for GLM alone and the macro would look for the
// other two.
BENCHMARK(QuatToMatrix3Normalized_GLM)->Unit(benchmark::kMillisecond);
MATH_BENCH(PointToWorldSpace);

int main(int argc, char** argv) {
    // The names put together below must match the registered function names exactly, as the
    // strings are not checked by the compiler. A new MATH_BENCH line also needs its stem in this
    // list to be compared.
    std::vector<bench::RatioPair> pairs;
    for (const char* row : {"Normalize", "Dot", "Cross", "Matrix3TimesVector", "Matrix4Product", "Matrix4Inverse",
                            "Slerp", "QuatToMatrix3", "PointToWorldSpace"}) {
        const std::string name(row);
        // Ours normalises the quaternion first (at any scale); GLM's mat3_cast does not, so the
        // like-for-like peer is GLM asked to normalise too.
        const bool normalises = name == "QuatToMatrix3";
        // Dot gives Dot_Ours against Dot_GLM, while QuatToMatrix3 gives QuatToMatrix3_Ours against
        // QuatToMatrix3Normalized_GLM.
        pairs.push_back({name + "_Ours", name + (normalises ? "Normalized_GLM" : "_GLM"), "<= 1.1"});
        if (normalises) {
            pairs.push_back({name + "_Ours", name + "_GLM", "(reference: GLM skips the normalisation)"});
        }
        // Each of the nine stems adds a GLM and an Eigen pair, and the quaternion conversion adds
        // one more, making 19 in all.
        pairs.push_back({name + "_Ours", name + "_Eigen", "(reference)"});
    }
    return bench::runWithRatios(argc, argv, pairs);
}
