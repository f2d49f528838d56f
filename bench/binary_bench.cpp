// BinaryOutput and BinaryInput against their floors: float arrays written and read back in
// memory against two plain memcpys, mixed scalar writes against a hand-written writer into a
// std::vector, and compress / compressed reads against libdeflate called directly and zlib.
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/System.h"
#include "ratio.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times serialising and compression over 64 MiB payloads, pairing each library run with one or
// more peers that do comparable work. The inputs are built on first use and shared through
// function-local statics: sourceFloats feeds the float runs, while mixedData feeds the compressors
// and also compressedBlock, which feeds the decompressors. Each benchmark fetches its input before
// its timing loop, so building it is not counted. main hands the command line and the list of name
// pairs to bench::runWithRatios, and those names have to agree with the registrations above it.
constexpr std::size_t kBytes = 64u << 20;
// 67,108,864 bytes / 4 gives 16,777,216 floats, which is exactly 4,096 chunks of kChunkFloats. The
// chunked loops have no handling for a partial last chunk, so kFloats must stay a multiple of
// kChunkFloats or they would run past the end of the arrays.
constexpr std::size_t kFloats = kBytes / sizeof(float);
// The arrays a serialiser hands over one at a time: 16 KiB each.
constexpr std::size_t kChunkFloats = 4096;
// All three compressors get this same level, so both their times and their "ratio" counters can be
// set side by side.
constexpr int kLevel = 6;

// The lambda runs once, on the first call; later callers get the same vector by reference. The
// values follow a slow sine between -100 and 100.
const std::vector<float>& sourceFloats() {
    static const std::vector<float> floats = [] {
        std::vector<float> v(kFloats);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.001)) * 100.0f;
        }
        return v;
    }();
    return floats;
}

// Throughput counts the payload once per iteration, even where an iteration moves it in and out
// again. Runs that pass the same size are therefore comparable with each other, but the figure is
// not the raw memory traffic.
void reportBytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The floats go through the writer and back out through a reader, kChunkFloats at a time.
void writeThenReadInChunks(CVB::BinaryOutput& out, const std::vector<float>& source, std::vector<float>& read) {
    for (std::size_t i = 0; i < kFloats; i += kChunkFloats) {
        out.writeFloat32(source.data() + i, static_cast<std::int32_t>(kChunkFloats));
    }
    // The reader is built only after the last write, because the pointer and length are taken from
    // the writer at this moment and must cover the whole 64 MiB.
    CVB::BinaryInput in(out.getCArray(), out.bufferLength(), CVB::ENDIAN_LITTLE);
    for (std::size_t i = 0; i < kFloats; i += kChunkFloats) {
        // Reads land through a raw pointer, so the caller must pass a vector already sized to
        // kFloats.
        in.readFloat32(read.data() + i, static_cast<std::int64_t>(kChunkFloats));
    }
}

// The destination vector and the writer live outside the loop. Creating the vector zero-fills it,
// so its pages have been touched before timing starts.
void FloatArrays_Ours(benchmark::State& state) {
    const std::vector<float>& source = sourceFloats();
    std::vector<float> read(kFloats);
    // A writer reused through reset, as a serialiser that writes one file after another does.
    CVB::BinaryOutput out;
    for (auto _ : state) {
        out.reset();
        writeThenReadInChunks(out, source, read);
        // These two calls make the compiler assume the result is read and memory has changed;
        // otherwise it could drop copies whose output nobody uses.
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    reportBytes(state, kBytes);
}

// Same round trip as FloatArrays_Ours but with one write call and one read call. The difference
// between the two is the cost of 4,096 calls each way instead of one.
void FloatArrayWhole_Ours(benchmark::State& state) {
    const std::vector<float>& source = sourceFloats();
    std::vector<float> read(kFloats);
    CVB::BinaryOutput out;
    for (auto _ : state) {
        out.reset();
        // The count is passed as a 32-bit integer: 16,777,216 fits well below the limit of
        // 2,147,483,647, but a much larger kBytes might not.
        out.writeFloat32(source.data(), static_cast<std::int32_t>(kFloats));
        CVB::BinaryInput in(out.getCArray(), out.bufferLength(), CVB::ENDIAN_LITTLE);
        in.readFloat32(read.data(), static_cast<std::int64_t>(kFloats));
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    reportBytes(state, kBytes);
}

// The floor: one copy in, one copy out, into warm buffers.
void FloatArrays_TwoMemcpy(benchmark::State& state) {
    const std::vector<float>& source = sourceFloats();
    std::vector<std::uint8_t> middle(kBytes);
    std::vector<float> read(kFloats);
    for (auto _ : state) {
        std::memcpy(middle.data(), source.data(), kBytes);
        // A compiler barrier between the two copies. Without it the compiler has more freedom to
        // fold source to middle to read into a single copy, and the floor would be too low.
        benchmark::ClobberMemory();
        std::memcpy(read.data(), middle.data(), kBytes);
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    reportBytes(state, kBytes);
}

// A new writer every time: the buffer grows from nothing.
void FloatArraysFreshWriter_Ours(benchmark::State& state) {
    const std::vector<float>& source = sourceFloats();
    std::vector<float> read(kFloats);
    for (auto _ : state) {
        // Declared inside the loop, so constructing, growing and destroying the writer are all
        // part of the measured time, unlike in FloatArrays_Ours.
        CVB::BinaryOutput out;
        writeThenReadInChunks(out, source, read);
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    reportBytes(state, kBytes);
}

// Its peer: a vector that grows by doubling, then the copy out.
void FloatArraysFreshVector(benchmark::State& state) {
    const std::vector<float>& source = sourceFloats();
    std::vector<float> read(kFloats);
    for (auto _ : state) {
        // Also local to the iteration, so its allocations, the moves on growth and the final
        // release are timed as they are for the fresh writer.
        std::vector<std::uint8_t> middle;
        for (std::size_t i = 0; i < kFloats; i += kChunkFloats) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data() + i);
            // Appends the same 16 KiB pieces as writeThenReadInChunks, so both sides meet their
            // growth steps through equally sized writes.
            middle.insert(middle.end(), bytes, bytes + kChunkFloats * sizeof(float));
        }
        std::memcpy(read.data(), middle.data(), kBytes);
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    reportBytes(state, kBytes);
}

// Must stay divisible by 8, since mixedRounds runs kScalarWrites / 8 rounds while the benchmarks
// report kScalarWrites items. Here that is 125,000 rounds.
constexpr int kScalarWrites = 1000000;

// Eight writes of mixed widths per round, values derived from the counter so that nothing folds.
template <typename Writer>
void mixedRounds(Writer& w) {
    // One round writes 1+4+4+2+8+8+1+4 = 32 bytes, so a full pass writes 4,000,000 bytes of
    // values. In a packed buffer the first 32-bit value sits at offset 1 of its round, so most
    // wide writes are unaligned.
    for (std::uint32_t i = 0; i < kScalarWrites / 8; ++i) {
        w.u8(static_cast<std::uint8_t>(i));
        w.u32(i * 2654435761u);
        w.f32(static_cast<float>(i) * 0.5f);
        w.u16(static_cast<std::uint16_t>(i >> 3));
        w.f64(static_cast<double>(i) * 0.25);
        w.u64(std::uint64_t{i} << 20);
        w.u8(static_cast<std::uint8_t>(i >> 8));
        w.u32(i ^ 0x5A5A5A5Au);
    }
}

// Gives BinaryOutput the same short method names as VectorWriter, so the mixedRounds template
// drives both with identical calls. It holds only a reference, so the writer must outlive it.
struct OursAdapter {
    CVB::BinaryOutput& out;
    void u8(std::uint8_t v) { out.writeUInt8(v); }
    void u16(std::uint16_t v) { out.writeUInt16(v); }
    void u32(std::uint32_t v) { out.writeUInt32(v); }
    void u64(std::uint64_t v) { out.writeUInt64(v); }
    void f32(float v) { out.writeFloat32(v); }
    void f64(double v) { out.writeFloat64(v); }
};

// What a careful hand-written writer does: a vector used as the buffer, grown by doubling.
struct VectorWriter {
    // The vector's size serves as the capacity and pos as the number of bytes written; bytes from
    // pos onward are not output.
    std::vector<std::uint8_t> buffer;
    std::size_t pos = 0;

    template <typename T>
    void put(T v) {
        if (pos + sizeof(T) > buffer.size()) [[unlikely]] {
            // The max covers an empty buffer and values wider than a doubling provides. In the
            // first round the size goes 0 to 1 for the u8, then to max(2, 5) = 5 for the u32, then
            // to max(10, 9) = 10 for the f32.
            buffer.resize(std::max(buffer.size() * 2, pos + sizeof(T)));
        }
        // memcpy rather than a typed store, because pos is often not a multiple of the alignment
        // of T.
        std::memcpy(buffer.data() + pos, &v, sizeof(T));
        pos += sizeof(T);
    }
    void u8(std::uint8_t v) { put(v); }
    void u16(std::uint16_t v) { put(v); }
    void u32(std::uint32_t v) { put(v); }
    void u64(std::uint64_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
};

void MixedScalars_Ours(benchmark::State& state) {
    CVB::BinaryOutput out;
    // The argument comes from the registration: 0 keeps the writer's default byte order, 1 selects
    // big-endian. It is set once before the loop, so that run relies on reset leaving the byte
    // order in place.
    if (state.range(0) != 0) {
        out.setEndian(CVB::ENDIAN_BIG);
    }
    OursAdapter w{out};
    for (auto _ : state) {
        out.reset();
        mixedRounds(w);
        benchmark::DoNotOptimize(out.getCArray());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kScalarWrites);
}

void MixedScalars_Vector(benchmark::State& state) {
    VectorWriter w;
    for (auto _ : state) {
        // Rewinds without shrinking the vector, so after the first pass the growth branch in put
        // is no longer taken and later passes measure plain writes.
        w.pos = 0;
        mixedRounds(w);
        benchmark::DoNotOptimize(w.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kScalarWrites);
}

// Records a scene file might hold: ids, smooth coordinates, flags, names, times, some noise.
const std::string& mixedData() {
    static const std::string data = [] {
        CVB::BinaryOutput out;
        // A fixed seed makes the data identical in every run, so compression ratios can be
        // compared from one run to the next.
        std::uint32_t noise = 12345;
        for (std::uint32_t i = 0; out.length() < static_cast<std::int64_t>(kBytes); ++i) {
            out.writeUInt32(i);
            out.writeFloat32(static_cast<float>(std::sin(i * 0.01)) * 50.0f);
            out.writeFloat32(static_cast<float>(std::cos(i * 0.013)) * 50.0f);
            out.writeFloat32(static_cast<float>(i % 1000) * 0.1f);
            out.writeUInt16(static_cast<std::uint16_t>(i % 7 == 0 ? 3 : 1));
            out.writeString("node_" + std::to_string(i % 5000));
            out.writeFloat64(i * 0.0166667);
            for (int k = 0; k < 3; ++k) {
                noise = noise * 1664525u + 1013904223u;
                // Takes the top byte, since the low bits of a generator that wraps at 2^32 repeat
                // after short periods and would compress too well to act as noise.
                out.writeUInt8(static_cast<std::uint8_t>(noise >> 24));
            }
        }
        // The loop stops at the first record that reaches or passes kBytes, so the last record may
        // be cut short to give exactly 64 MiB.
        return std::string(reinterpret_cast<const char*>(out.getCArray()), kBytes);
    }();
    return data;
}

void Compress_Ours(benchmark::State& state) {
    const std::string& data = mixedData();
    std::int64_t compressed = 0;
    for (auto _ : state) {
        // compress works on the writer's own contents, so each iteration needs a newly filled one.
        // Filling it happens with the clock stopped, and it lives on the heap so that its
        // destruction can be kept out of the timing too.
        state.PauseTiming();
        auto* out = new CVB::BinaryOutput();
        out->writeBytes(data.data(), static_cast<std::int64_t>(data.size()));
        state.ResumeTiming();
        out->compress("", kLevel);
        compressed = out->length();
        state.PauseTiming();
        delete out;
        state.ResumeTiming();
    }
    state.counters["ratio"] = static_cast<double>(kBytes) / static_cast<double>(compressed);
    reportBytes(state, kBytes);
}

void Compress_Libdeflate(benchmark::State& state) {
    const std::string& data = mixedData();
    std::size_t compressed = 0;
    for (auto _ : state) {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor, data.size());
        // Four extra bytes hold the uncompressed length ahead of the stream, matching the block
        // layout that compress gives. The bound guarantees the stream itself fits after them.
        auto* out = static_cast<std::uint8_t*>(CVB::System::malloc(bound + 4));
        const auto length = static_cast<std::uint32_t>(data.size());
        std::memcpy(out, &length, 4);
        compressed = libdeflate_zlib_compress(compressor, data.data(), data.size(), out + 4, bound);
        libdeflate_free_compressor(compressor);
        benchmark::DoNotOptimize(out);
        CVB::System::free(out);
    }
    // compressed counts only the zlib stream here, so the 4-byte length is added back to make the
    // ratio comparable with Compress_Ours, whose length includes it.
    state.counters["ratio"] = static_cast<double>(kBytes) / static_cast<double>(compressed + 4);
    reportBytes(state, kBytes);
}

void Compress_Zlib(benchmark::State& state) {
    const std::string& data = mixedData();
    uLongf compressed = 0;
    for (auto _ : state) {
        // room goes in as the buffer's capacity and comes back as the compressed size, so it has
        // to be set afresh in each iteration.
        uLongf room = compressBound(static_cast<uLong>(data.size()));
        auto* out = static_cast<Bytef*>(CVB::System::malloc(room));
        compress2(out, &room, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), kLevel);
        compressed = room;
        benchmark::DoNotOptimize(out);
        CVB::System::free(out);
    }
    state.counters["ratio"] = static_cast<double>(kBytes) / static_cast<double>(compressed + 4);
    reportBytes(state, kBytes);
}

// The peers take their output blocks from the same allocator as the library: a fresh 64 MB block
// from the C library costs thousands of page faults, which would swamp the codec being measured.

// The block compress produces for the mixed data: length, then the zlib stream.
const std::string& compressedBlock() {
    static const std::string block = [] {
        CVB::BinaryOutput out;
        const std::string& data = mixedData();
        out.writeBytes(data.data(), static_cast<std::int64_t>(data.size()));
        out.compress("", kLevel);
        return std::string(reinterpret_cast<const char*>(out.getCArray()), static_cast<std::size_t>(out.length()));
    }();
    return block;
}

void Decompress_Ours(benchmark::State& state) {
    const std::string& block = compressedBlock();
    for (auto _ : state) {
        // The reader gets the whole block, length prefix included, and decodes it during
        // construction. The check below compares getLength with kBytes, the decoded size, so a
        // failed decode is not reported as a fast one.
        CVB::BinaryInput in(reinterpret_cast<const std::uint8_t*>(block.data()),
                            static_cast<std::int64_t>(block.size()), CVB::ENDIAN_LITTLE, true);
        if (!in.isIntact() || in.getLength() != static_cast<std::int64_t>(kBytes)) {
            state.SkipWithError("the block did not decode");
            break;
        }
        benchmark::DoNotOptimize(in.getCArray());
    }
    reportBytes(state, kBytes);
}

void Decompress_Libdeflate(benchmark::State& state) {
    const std::string& block = compressedBlock();
    for (auto _ : state) {
        std::uint32_t n;
        std::memcpy(&n, block.data(), 4);
        // The prefix gives the decoded size, 67,108,864 for this block, so the output can be
        // allocated at its exact size. The stream then starts at byte 4 and is 4 bytes shorter
        // than the block.
        auto* out = static_cast<std::uint8_t*>(CVB::System::alignedMalloc(n, 16));
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        std::size_t produced = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, block.data() + 4, block.size() - 4, out, n, &produced);
        libdeflate_free_decompressor(decompressor);
        if (result != LIBDEFLATE_SUCCESS || produced != kBytes) {
            state.SkipWithError("the block did not decode");
        }
        benchmark::DoNotOptimize(out);
        CVB::System::free(out);
    }
    reportBytes(state, kBytes);
}

void Decompress_Zlib(benchmark::State& state) {
    const std::string& block = compressedBlock();
    for (auto _ : state) {
        std::uint32_t n;
        std::memcpy(&n, block.data(), 4);
        auto* out = static_cast<Bytef*>(CVB::System::alignedMalloc(n, 16));
        // Like room in Compress_Zlib, this is the capacity on entry and the decoded byte count on
        // return.
        uLongf produced = n;
        const int result = uncompress(out, &produced, reinterpret_cast<const Bytef*>(block.data() + 4),
                                      static_cast<uLong>(block.size() - 4));
        if (result != Z_OK || produced != kBytes) {
            state.SkipWithError("the block did not decode");
        }
        benchmark::DoNotOptimize(out);
        CVB::System::free(out);
    }
    reportBytes(state, kBytes);
}

}  // namespace

// Repetitions adds "/repeats:5" to the reported name and Arg adds "/0" or "/1" before it. Changing
// either here means changing the matching strings in main.
BENCHMARK(FloatArrays_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FloatArrayWhole_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FloatArrays_TwoMemcpy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FloatArraysFreshWriter_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FloatArraysFreshVector)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MixedScalars_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MixedScalars_Vector)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Compress_Ours)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Compress_Libdeflate)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Compress_Zlib)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(Decompress_Ours)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Decompress_Libdeflate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(Decompress_Zlib)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // Each entry is the measured name, the name it is divided by, and a target or a parenthesised
    // remark. Decompress_Zlib is registered with 3 repetitions, hence its different suffix in the
    // last pair.
    return bench::runWithRatios(
        argc, argv,
        {{"FloatArrays_Ours/repeats:5", "FloatArrays_TwoMemcpy/repeats:5", "<= 1.25"},
         {"FloatArrayWhole_Ours/repeats:5", "FloatArrays_TwoMemcpy/repeats:5", "<= 1.25"},
         {"FloatArraysFreshWriter_Ours/repeats:5", "FloatArraysFreshVector/repeats:5", "(both grow from nothing)"},
         {"MixedScalars_Ours/0/repeats:5", "MixedScalars_Vector/repeats:5", "<= 1.5"},
         {"MixedScalars_Ours/1/repeats:5", "MixedScalars_Vector/repeats:5", "(big-endian: swapping)"},
         {"Compress_Ours/repeats:3", "Compress_Libdeflate/repeats:3", "<= 1.05"},
         {"Compress_Ours/repeats:3", "Compress_Zlib/repeats:3", "(zlib compress2, same level)"},
         {"Decompress_Ours/repeats:5", "Decompress_Libdeflate/repeats:5", "<= 1.05"},
         {"Decompress_Ours/repeats:5", "Decompress_Zlib/repeats:3", "(zlib uncompress)"}});
}
