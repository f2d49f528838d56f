// Array and Table against the standard containers they stand in for: appending ten million
// integers, and inserting then looking up a million distinct string keys (with the open-
// addressing hash map as a further point of reference).
#include "CVB/Array.h"
#include "CVB/Table.h"
#include "ratio.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kAppends = 10'000'000;
constexpr int kKeys = 1'000'000;

void ArrayAppend(benchmark::State& state) {
    for (auto _ : state) {
        CVB::Array<int> array;
        for (int i = 0; i < kAppends; ++i) {
            array.append(i);
        }
        benchmark::DoNotOptimize(array.begin());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

void VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> vector;
        for (int i = 0; i < kAppends; ++i) {
            vector.push_back(i);
        }
        benchmark::DoNotOptimize(vector.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// Distinct keys of typical identifier length, in an order unrelated to their hash codes.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) {
            out.push_back("item/" + std::to_string(static_cast<unsigned>(i) * 2654435761u));
        }
        return out;
    }();
    return all;
}

// Looking keys up in the order they went in would favour node-based maps, whose nodes then
// lie in memory in the order of the lookups.
const std::vector<std::size_t>& lookupOrder() {
    static const std::vector<std::size_t> order = [] {
        std::vector<std::size_t> out(kKeys);
        std::iota(out.begin(), out.end(), std::size_t{0});
        std::shuffle(out.begin(), out.end(), std::mt19937(2024));
        return out;
    }();
    return order;
}

template <class Map, class Insert, class Find>
void insertThenFind(benchmark::State& state, Insert insert, Find find) {
    const auto& all = keys();
    const auto& order = lookupOrder();
    for (auto _ : state) {
        Map map;
        for (int i = 0; i < kKeys; ++i) {
            insert(map, all[static_cast<std::size_t>(i)], i);
        }
        long long sum = 0;
        for (std::size_t i : order) {
            sum += find(map, all[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void TableInsertFind(benchmark::State& state) {
    insertThenFind<CVB::Table<std::string, int>>(
        state, [](auto& map, const std::string& key, int value) { map.set(key, value); },
        [](auto& map, const std::string& key) { return *map.getPointer(key); });
}

void UnorderedMapInsertFind(benchmark::State& state) {
    insertThenFind<std::unordered_map<std::string, int>>(
        state, [](auto& map, const std::string& key, int value) { map.emplace(key, value); },
        [](auto& map, const std::string& key) { return map.find(key)->second; });
}

void FlatHashMapInsertFind(benchmark::State& state) {
    insertThenFind<absl::flat_hash_map<std::string, int>>(
        state, [](auto& map, const std::string& key, int value) { map.emplace(key, value); },
        [](auto& map, const std::string& key) { return map.find(key)->second; });
}

}  // namespace

BENCHMARK(ArrayAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(TableInsertFind)->Unit(benchmark::kMillisecond);
BENCHMARK(UnorderedMapInsertFind)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatHashMapInsertFind)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"ArrayAppend", "VectorPushBack", "<= 1.1"},
                                 {"TableInsertFind", "UnorderedMapInsertFind", "<= 1.0"},
                                 {"TableInsertFind", "FlatHashMapInsertFind", "(reference)"}});
}
