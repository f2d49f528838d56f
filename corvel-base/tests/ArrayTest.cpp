/*
 * Pins down when the array allocates, how much it allocates, and what it does to its elements on
 * the way. Element work is measured through static counters that each test resets after preparing
 * its array, so the counts cover only the step under test. Allocation work is measured through a
 * manager object that counts allocations and frees and can be told to refuse. Buffer moves are
 * detected by comparing begin() before and after a call. The failure tests add a recorder and
 * check that a refused call leaves count, capacity, address and contents as they were.
 */
#include "CVB/Array.h"

#include "TestSupport/ContainerTestSupport.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using CVB::Array;
using CVB::SmallArray;
using testsupport::FailureRecorder;
using testsupport::FailureReport;
using containertest::makeManager;

namespace {

// Counts what the array does to its elements.
struct Tracked {
    // The counters are shared by all instances, so a test must reset them after its setup and
    // before the step it measures.
    static inline int defaults = 0;
    static inline int copies = 0;
    static inline int assigns = 0;
    static inline int destroys = 0;
    static void reset() { defaults = copies = assigns = destroys = 0; }

    // Only default construction leaves -1 here, so a -1 in the results marks a slot the array
    // built itself.
    int value = -1;

    Tracked() { ++defaults; }
    // Deliberately uncounted: a temporary made from an int shows up only through the copy taken
    // from it and its own destruction.
    explicit Tracked(int v) : value(v) {}
    // Declaring the copy constructor suppresses the implicit move constructor, so an element that
    // is moved also lands here and is counted as a copy.
    Tracked(const Tracked& other) : value(other.value) { ++copies; }
    Tracked& operator=(const Tracked& other) {
        value = other.value;
        ++assigns;
        return *this;
    }
    ~Tracked() { ++destroys; }
    bool operator==(const Tracked& other) const { return value == other.value; }
};

// Three words: the size of the standard string on platforms where it is 24 bytes, for which
// the string capacity sequence below was worked out.
struct ThreeWords {
    void* words[3];
};
// Holds only with 8-byte pointers; the stringSized sequence below depends on this size.
static_assert(sizeof(ThreeWords) == 24);

// Distinct capacities seen while appending one element at a time until `stages` were seen.
template <class T>
std::vector<std::uint64_t> capacitiesWhileAppending(std::size_t stages) {
    // The array is never reserved or resized up front, so each capacity recorded is one that
    // append chose. The loop ends only once enough distinct capacities have appeared, so a
    // capacity that stopped growing would keep it running.
    Array<T> array;
    std::vector<std::uint64_t> seen;
    while (seen.size() < stages) {
        array.append(T{});
        // The empty test has to come first, because back() on an empty vector is undefined.
        if (seen.empty() || seen.back() != array.getCapacity()) {
            seen.push_back(array.getCapacity());
        }
    }
    return seen;
}

// Reads the live elements through begin() and end(). Iterating by reference keeps the copy counter
// untouched, so it can be called between counter checks.
std::vector<int> values(const Array<Tracked>& array) {
    std::vector<int> out;
    for (const Tracked& t : array) {
        out.push_back(t.value);
    }
    return out;
}

std::vector<int> iota(int n) {
    std::vector<int> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] = i;
    }
    return out;
}

// Fixture for the tests that count element operations. The counters outlive a single test, so they
// are zeroed before each one, and fill zeroes them again after its own work.
class ArrayElements : public ::testing::Test {
protected:
    void SetUp() override { Tracked::reset(); }

    // An array of n tracked elements valued 0..n-1 whose capacity is exactly n.
    static void fill(Array<Tracked>& array, int n) {
        // The first allocation of an empty array is exact, which is what makes the capacity equal
        // n. The array passed in must therefore be fresh.
        array.resize(static_cast<std::uint64_t>(n), false);
        for (int i = 0; i < n; ++i) {
            array[static_cast<std::uint64_t>(i)].value = i;
        }
        // Drops the n default constructions made by the resize above.
        Tracked::reset();
    }
};

}  // namespace

// Each step is 1 + old capacity x factor, with a lower bound on the second value. For one-byte
// elements 32 gives 1 + 32 x 3 = 97. At 71,077 bytes the array is past 64,000, so the factor falls
// to 2 and the next value is 1 + 142,154 = 142,155. Wider elements reach that limit at a smaller
// count: 36,085 two-byte elements are 72,170 bytes.
TEST(ArrayCapacity, AppendingOneAtATimeFollowsTheWorkedSequences) {
    const std::vector<std::uint64_t> oneByte = {1, 32, 97, 292, 877, 2632, 7897, 23692, 71077, 142155};
    const std::vector<std::uint64_t> twoByte = {1, 16, 49, 148, 445, 1336, 4009, 12028, 36085, 72171};
    const std::vector<std::uint64_t> fourByte = {1, 10, 31, 94, 283, 850, 2551, 7654, 22963, 45927};
    const std::vector<std::uint64_t> stringSized = {1, 10, 31, 94, 283, 850, 2551, 7654, 15309};
    EXPECT_EQ(capacitiesWhileAppending<std::uint8_t>(oneByte.size()), oneByte);
    EXPECT_EQ(capacitiesWhileAppending<char>(oneByte.size()), oneByte);
    EXPECT_EQ(capacitiesWhileAppending<std::int16_t>(twoByte.size()), twoByte);
    EXPECT_EQ(capacitiesWhileAppending<std::int32_t>(fourByte.size()), fourByte);
    EXPECT_EQ(capacitiesWhileAppending<float>(fourByte.size()), fourByte);
    EXPECT_EQ(capacitiesWhileAppending<ThreeWords>(stringSized.size()), stringSized);
    // This standard library's string is 32 bytes, so it passes 64,000 bytes one step earlier
    // (2551 x 32 = 81,632) and doubles from there.
    static_assert(sizeof(std::string) == 32);
    const std::vector<std::uint64_t> string32 = {1, 10, 31, 94, 283, 850, 2551, 5103, 10207};
    EXPECT_EQ(capacitiesWhileAppending<std::string>(string32.size()), string32);
}

// Two resizes per case: the first sets an exact starting capacity, the second triggers one growth.
// For 32 to 1000 that is 968 + 32 x 3 = 1064; for 1 to 2 the formula gives 4, which is raised to
// 32.
TEST(ArrayCapacity, GrowthFactorFollowsTheCurrentSizeInBytes) {
    struct Case {
        std::uint64_t first;  // allocated exactly
        std::uint64_t then;
        std::uint64_t expected;
    };
    // Byte elements, so the capacity is the size in bytes. Each is (then - first) + first x factor.
    const Case cases[] = {
        {1, 2, 32},                         // below the minimum capacity
        {32, 1000, 1064},                   // a jump keeps the requested excess
        {64000, 64001, 192001},             // 64,000 bytes is not above the first threshold
        {64001, 64002, 128003},             // factor 2
        {400000, 400001, 800001},           // still 2
        {400001, 400002, 600002},           // factor 1.5, product truncated
        {10000000, 10000001, 15000001},     // still 1.5
        {30000000, 30000001, 36000002},     // 1.2f widened: 36,000,001.43; a double 1.2 gives 36,000,001
    };
    for (const Case& c : cases) {
        Array<std::uint8_t> array;
        array.resize(c.first, false);
        // The expected values assume this exact start, so a different capacity here ends the test
        // instead of reporting a misleading growth error.
        ASSERT_EQ(array.getCapacity(), c.first);
        array.resize(c.then, false);
        EXPECT_EQ(array.getCapacity(), c.expected) << "from " << c.first << " to " << c.then;
        EXPECT_EQ(array.size(), c.then);
    }
}

// A resize to the current count must leave the buffer alone with either flag, even though
// shrinking is allowed in the first call.
TEST_F(ArrayElements, ResizeToTheSameCountDoesNothing) {
    auto manager = makeManager();
    Array<Tracked> array(manager);
    fill(array, 7);
    const Tracked* before = array.begin();
    const auto allocs = manager->allocs;
    array.resize(7, true);
    array.resize(7, false);
    EXPECT_EQ(array.begin(), before);
    EXPECT_EQ(manager->allocs, allocs);
    // The counters only ever go up, so a sum of zero proves that each of them is zero.
    EXPECT_EQ(Tracked::defaults + Tracked::copies + Tracked::assigns + Tracked::destroys, 0);
}

// Growing from 10 to 12 needs a new buffer: the 10 old elements are copied across and then
// destroyed, and the 2 added ones are default constructed. The inner block ends the array's life
// before the last two checks, so that they see its destructor.
TEST_F(ArrayElements, GrowthCopiesEachLiveElementOnceAndDestroysTheOldOnes) {
    auto manager = makeManager();
    {
        Array<Tracked> array(manager);
        fill(array, 10);
        array.resize(12, false);
        EXPECT_EQ(array.getCapacity(), 32u);  // (12 - 10) + 10 x 3
        EXPECT_EQ(Tracked::copies, 10);
        EXPECT_EQ(Tracked::destroys, 10);
        EXPECT_EQ(Tracked::defaults, 2);
        EXPECT_EQ(Tracked::assigns, 0);
        // One allocation comes from fill and one from the growth; the single free is the old
        // buffer.
        EXPECT_EQ(manager->allocs, 2u);
        EXPECT_EQ(manager->frees, 1u);
        const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1};
        EXPECT_EQ(values(array), expected);

        Tracked::reset();
        array.append(Tracked(42));  // room left: one copy, nothing moves
        EXPECT_EQ(Tracked::copies, 1);
        EXPECT_EQ(Tracked::destroys, 1);  // the temporary
        EXPECT_EQ(manager->allocs, 2u);
        // Clears the counts of the append, so the number checked after the block belongs to the
        // array's destructor alone.
        Tracked::reset();
    }
    // Only the 13 live elements are destroyed, and the storage goes back.
    EXPECT_EQ(Tracked::destroys, 13);
    EXPECT_EQ(manager->frees, 2u);
}

// One shrink from 94 elements: the new count, the flag passed to resize, and whether a new buffer
// is expected. 31 is the largest count that moves, since 3 x 31 = 93 fits in 94 while 3 x 32 = 96
// does not. Counts of 10 and 0 stay in place because they are not above the minimum capacity.
struct ShrinkCase {
    std::uint64_t n;
    bool shrinkAllowed;
    bool moves;
};
// From 94 elements at capacity 94: a third is 31; the minimum capacity is 10.
constexpr ShrinkCase kShrinkCases[] = {
    {31, true, true}, {11, true, true}, {32, true, false}, {31, false, false}, {10, true, false}, {0, true, false},
    {94, true, false},
};

// A move here does not give memory back: the fresh buffer has the old capacity of 94. What changes
// is the address, and the surviving elements are copied over.
TEST_F(ArrayElements, ShrinkingMovesToAFreshBufferOnlyAtAThirdOfTheCapacity) {
    for (const ShrinkCase& c : kShrinkCases) {
        Array<Tracked> array;
        fill(array, 94);
        const Tracked* before = array.begin();
        array.resize(c.n, c.shrinkAllowed);
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " shrinkAllowed " << c.shrinkAllowed);
        EXPECT_EQ(array.size(), c.n);
        EXPECT_EQ(array.getCapacity(), 94u);
        // The address is a reliable sign of a move, because the old buffer must still exist while
        // its elements are copied into the new one.
        EXPECT_EQ(array.begin() != before, c.moves);
        const int live = static_cast<int>(c.n);
        EXPECT_EQ(Tracked::copies, c.moves ? live : 0);
        // Elements beyond the new count are destroyed in either case; a move also destroys the
        // originals of the survivors. For 31 that is 63 + 31 = 94, for 32 just 62.
        EXPECT_EQ(Tracked::destroys, (94 - live) + (c.moves ? live : 0));
        EXPECT_EQ(Tracked::defaults, 0);
        std::vector<int> expected = iota(live);
        EXPECT_EQ(values(array), expected);
        Tracked::reset();
    }
}

// Elements built by a constructor but with nothing to destroy take a shorter path when the
// count falls; the buffer rules are the same.
TEST(Array, ShrinkingElementsWithoutDestructorsFollowsTheSameRules) {
    struct Numbered {
        int v = -1;
    };
    // Keeps the type on the path this test is meant for. Without the -1 initializer it would be
    // trivially constructible, and the check of fresh elements below would lose its meaning.
    static_assert(std::is_trivially_destructible_v<Numbered> && !std::is_trivially_default_constructible_v<Numbered>);
    for (const ShrinkCase& c : kShrinkCases) {
        Array<Numbered> array;
        // Appending passes through capacities 1, 10, 31 and 94, so 94 elements fill the buffer
        // exactly, as fill does for the tracked type.
        for (int i = 0; i < 94; ++i) {
            array.append(Numbered{i});
        }
        const Numbered* before = array.begin();
        array.resize(c.n, c.shrinkAllowed);
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " shrinkAllowed " << c.shrinkAllowed);
        EXPECT_EQ(array.size(), c.n);
        EXPECT_EQ(array.getCapacity(), 94u);
        EXPECT_EQ(array.begin() != before, c.moves);
        for (std::uint64_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(array[i].v, static_cast<int>(i));
        }
        // Growing again constructs fresh elements.
        array.resize(c.n + 2, false);
        EXPECT_EQ(array[c.n].v, -1);
        EXPECT_EQ(array[c.n + 1].v, -1);
    }
}

// Clearing destroys the elements but keeps the storage with either flag: zero is below the minimum
// capacity, so the shrink rule does not apply. The append lands at the old address, which shows
// the buffer is really reused.
TEST_F(ArrayElements, ClearingKeepsTheCapacityAndTheBuffer) {
    for (bool shrink : {true, false}) {
        Array<Tracked> array;
        fill(array, 50);
        const Tracked* before = array.begin();
        array.clear(shrink);
        EXPECT_EQ(array.size(), 0u);
        EXPECT_EQ(array.getCapacity(), 50u);
        EXPECT_EQ(Tracked::destroys, 50);
        array.append(Tracked(1));
        EXPECT_EQ(array.begin(), before);
        Tracked::reset();
    }
    Array<int> ints;
    ints.resize(20, false);
    const int* before = ints.begin();
    // The fast variant is tried on ints, which have nothing to destroy; like clear, it sets the
    // count to zero and keeps the storage.
    ints.fastClear();
    EXPECT_EQ(ints.size(), 0u);
    EXPECT_EQ(ints.getCapacity(), 20u);
    EXPECT_EQ(ints.begin(), before);
}

TEST(Array, AppendingAnOwnElementWhenFullStoresTheRightValue) {
    // Long strings live on the heap, so reading a moved-from source would show (or trip ASan).
    Array<std::string> array;
    for (int i = 0; i < 10; ++i) {
        array.append(std::string(40, static_cast<char>('a' + i)));
    }
    // The array has to be full here, otherwise the next append would not reallocate and the case
    // would go untested.
    ASSERT_EQ(array.size(), array.getCapacity());
    // The argument refers into the buffer that this call replaces. The new element must be built
    // from it before the old storage is torn down.
    array.append(array[3]);
    ASSERT_EQ(array.size(), 11u);
    EXPECT_EQ(array[10], std::string(40, 'd'));
    EXPECT_EQ(array[3], std::string(40, 'd'));
    EXPECT_EQ(array[9], std::string(40, 'j'));
}

// Covers a gap in the middle, at the front, at the end, the whole array, and a count of zero.
// Removing 4 from position 3 drops 3 to 6 and closes up 7, 8 and 9 behind 2.
TEST(Array, RemoveKeepsTheOrderOfTheRest) {
    struct Case {
        int start;
        int k;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {3, 4, {0, 1, 2, 7, 8, 9}}, {0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {7, 3, {0, 1, 2, 3, 4, 5, 6}},
        {0, 10, {}},                {5, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        Array<int> array;
        for (int i = 0; i < 10; ++i) {
            array.append(i);
        }
        array.remove(array.begin() + c.start, static_cast<std::uint64_t>(c.k));
        EXPECT_EQ(std::vector<int>(array.begin(), array.end()), c.expected) << c.start << "+" << c.k;
    }
}

// Removal follows the same shrink rule as resize: 94 - 63 = 31 reaches a third of 94. The
// survivors are 0 to 9 and 73 to 93. Pointers into the array, including the one passed to remove,
// are stale afterwards.
TEST_F(ArrayElements, RemoveThatLeavesAThirdMovesTheRestToAFreshBuffer) {
    Array<Tracked> array;
    fill(array, 94);
    const Tracked* before = array.begin();
    array.remove(array.begin() + 10, 63);
    EXPECT_EQ(array.size(), 31u);
    EXPECT_EQ(array.getCapacity(), 94u);
    EXPECT_NE(array.begin(), before);
    std::vector<int> expected = iota(10);
    for (int i = 73; i < 94; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(values(array), expected);
}

TEST(Array, ContainsLooksOnlyAtLiveElements) {
    Array<int> array;
    for (int v : {4, 8, 15}) {
        array.append(v);
    }
    EXPECT_TRUE(array.contains(4));
    EXPECT_TRUE(array.contains(15));
    EXPECT_FALSE(array.contains(16));
    array.resize(2, false);  // 15 is still in the slot, but no longer live
    EXPECT_FALSE(array.contains(15));
}

// Only a direction of 1 sorts upwards; -1, 0 and 2 all sort downwards. Bytes compare as unsigned,
// so \xe9 comes after b, and a string that is a prefix of another comes before it.
TEST(Array, SortOrdersStringsByBytesInEitherDirection) {
    const std::vector<std::string> input = {"b", "a", "ab", "", "abc", "B", "\xe9", "a"};
    const std::vector<std::string> ascending = {"", "B", "a", "a", "ab", "abc", "b", "\xe9"};
    std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    for (int direction : {1, -1, 0, 2}) {
        Array<std::string> array;
        for (const std::string& s : input) {
            array.append(s);
        }
        array.sort(direction);
        EXPECT_EQ(std::vector<std::string>(array.begin(), array.end()), direction == 1 ? ascending : descending)
            << "direction " << direction;
    }
    EXPECT_TRUE(Array<std::string>::compareGT("ab", "a"));
    EXPECT_FALSE(Array<std::string>::compareGT("a", "ab"));
    EXPECT_TRUE(Array<std::string>::compareGT("b", "abc"));
    EXPECT_FALSE(Array<std::string>::compareGT("abc", "abc"));
    EXPECT_TRUE(Array<std::string>::compareGT("\x80", "z"));
}

// The fixed seed makes the run repeatable, and 5000 draws from 100 values guarantee many
// duplicates. Equal ints cannot be told apart, so the result can be compared with std::sort
// without assuming a stable order. The second sort starts from ascending data and has to reverse
// it.
TEST(Array, SortHandlesLargeInputsWithDuplicates) {
    std::mt19937 random(7);
    std::vector<int> reference;
    Array<int> array;
    for (int i = 0; i < 5000; ++i) {
        const int v = static_cast<int>(random() % 100);
        reference.push_back(v);
        array.append(v);
    }
    array.sort(1);
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), reference);
    array.sort(-1);
    std::sort(reference.begin(), reference.end(), std::greater<int>());
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), reference);
}

TEST(Array, CopiesAreDeepAndMovesLeaveTheSourceUsable) {
    Array<std::string> original;
    for (const char* s : {"one", "two", "three"}) {
        original.append(s);
    }
    Array<std::string> copy(original);
    EXPECT_EQ(copy.size(), 3u);
    // The copy is allocated for exactly its 3 elements, although the original reached a larger
    // capacity by appending.
    EXPECT_EQ(copy.getCapacity(), 3u);
    EXPECT_NE(copy.begin(), original.begin());
    copy[0] = "changed";
    EXPECT_EQ(original[0], "one");

    Array<std::string> assigned;
    assigned.append("x");
    assigned = original;
    EXPECT_EQ(std::vector<std::string>(assigned.begin(), assigned.end()),
              std::vector<std::string>(original.begin(), original.end()));
    // Self-assignment must not release the elements before reading them.
    assigned = assigned;
    EXPECT_EQ(assigned.size(), 3u);
    EXPECT_EQ(assigned[2], "three");

    Array<std::string> moved(std::move(copy));
    EXPECT_EQ(moved[0], "changed");
    // A moved-from array is empty with no capacity, yet still usable: the append below has to
    // allocate from nothing.
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.getCapacity(), 0u);
    copy.append("again");
    EXPECT_EQ(copy[0], "again");
    copy = std::move(moved);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[1], "two");
}

// The count is checked before anything is touched, so three refusals leave the array unchanged.
// Each one is reported to the recorder and then raised as length_error.
TEST(ArrayFailure, CountsFromFourBillionAreRefusedAfterTheFailureCheck) {
    FailureRecorder recorder;
    Array<std::uint8_t> array;
    array.append(1);
    array.append(2);
    const std::uint8_t* before = array.begin();
    // The boundary itself, a value whose low 32 bits are zero, and the largest 64-bit value.
    // Cutting the count to 32 bits before the check would turn the second into a resize to zero.
    for (std::uint64_t n : {std::uint64_t{0xFFFFFFFF}, std::uint64_t{0x100000000}, ~std::uint64_t{0}}) {
        EXPECT_THROW(array.resize(n, false), std::length_error);
    }
    ASSERT_EQ(recorder.count(), 3u);
    const auto report = recorder.reports()[0];
    EXPECT_EQ(report.expression, "n < 0xFFFFFFFF");
    EXPECT_EQ(report.message,
              "This implementation does not support arrays with more than 2^32 elements, although the size in memory "
              "may be larger.");
    EXPECT_EQ(report.file, "CVB/include/CVB/Array");
    EXPECT_EQ(report.line, 504);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.getCapacity(), 32u);
    EXPECT_EQ(array.begin(), before);
    EXPECT_EQ(array[1], 2);
}

// One below the limit passes the count check and fails only in the manager, which permits no
// allocation, so the test needs no 4 GB of memory. The reported position 167 tells this failure
// from the count check at 504.
TEST(ArrayFailure, TheLargestAllowedCountOnlyMeetsTheManager) {
    FailureRecorder recorder;
    Array<std::uint8_t> array(makeManager(0));
    EXPECT_THROW(array.resize(0xFFFFFFFE, false), std::bad_alloc);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.reports()[0].line, 167);
}

TEST(ArrayFailure, AManagerWithoutStorageIsReportedAndTheArrayStaysAsItWas) {
    FailureRecorder recorder;
    // Permits one allocation in total. The first append uses it up, and the second needs a larger
    // buffer and is refused.
    auto manager = makeManager(1);
    Array<std::string> array(manager);
    array.append("kept");
    ASSERT_EQ(array.getCapacity(), 1u);
    const std::string* before = array.begin();

    EXPECT_THROW(array.append("lost"), std::bad_alloc);
    EXPECT_EQ(recorder.reports(), (std::vector<FailureReport>{{"data", "Memory manager returned NULL: out of memory?",
                                                                "CVB/include/CVB/Array", 167, true}}));
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array.getCapacity(), 1u);
    EXPECT_EQ(array.begin(), before);
    EXPECT_EQ(array[0], "kept");

    // A refused shrink leaves the elements where they were, too.
    manager->allowed = ~std::uint64_t{0};
    // 93 more elements bring the array to 94, which fills its capacity again.
    for (int i = 0; i < 93; ++i) {
        array.append("x");
    }
    // Sets the limit to what has already been used, so the next allocation fails.
    manager->allowed = manager->allocs;
    const std::string* full = array.begin();
    // 20 is under a third of 94 and above the minimum capacity, so this shrink wants a fresh
    // buffer and depends on the manager.
    EXPECT_THROW(array.resize(20, true), std::bad_alloc);
    EXPECT_EQ(array.size(), 94u);
    EXPECT_EQ(array.begin(), full);
    EXPECT_EQ(array[93], "x");

    manager->allowed = ~std::uint64_t{0};
    // The array is full, so this append must allocate; it shows that the earlier refusals left
    // nothing broken behind.
    array.append("works again");
    EXPECT_EQ(array[94], "works again");
}

// With 8 inline slots, index i from 8 upwards is element i - 8 of the overflow array. A size of 11
// therefore puts 3 elements there, and small[9] is overflow()[1], the same object and not a copy.
TEST(SmallArray, FirstElementsLiveInlineAndTheRestInTheArray) {
    SmallArray<int, 8> small;
    small.resize(5, false);
    EXPECT_EQ(small.size(), 5);
    EXPECT_EQ(small.overflow().size(), 0u);

    small.resize(11, false);
    EXPECT_EQ(small.size(), 11);
    ASSERT_EQ(small.overflow().size(), 3u);
    for (int i = 0; i < 11; ++i) {
        small[i] = 100 + i;
    }
    EXPECT_EQ(&small[9], &small.overflow()[1]);
    EXPECT_EQ(small.overflow()[1], 109);
    EXPECT_EQ(small[7], 107);

    small.resize(5, true);
    EXPECT_EQ(small.overflow().size(), 0u);
    EXPECT_EQ(small[4], 104);
    // After shrinking below 8 the next element must go into inline slot 5, not to the overflow
    // array.
    small.append(7);
    EXPECT_EQ(small.size(), 6);
    EXPECT_EQ(small[5], 7);
}
