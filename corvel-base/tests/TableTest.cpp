/*
 * Exercises the chained hash Table, the Set built on it and the hash and equality traits, through
 * what a caller can observe: lookups, bucket counts, iteration order and allocation counts. Tests
 * that need chosen collisions fill a CodedTable with insertCodes and read it back by iterating, so
 * that comparing the results also compares bucket and chain order. Tests about memory pass in a
 * manager from makeManager and compare its counters or cap its allocations, while a
 * FailureRecorder collects the reports that refused allocations cause. A long random run against
 * std::unordered_map checks the operations in combination.
 */
#include "CVB/HashTrait.h"
#include "CVB/Set.h"
#include "CVB/Table.h"

#include "TestSupport/ContainerTestSupport.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using CVB::Array;
using CVB::HashTrait;
using CVB::Set;
using CVB::Table;
using testsupport::FailureRecorder;
using containertest::makeManager;

using namespace std::string_literals;

namespace {

// A key that carries its own hash code, so a test can place keys in buckets and chains at will.
struct CodedKey {
    // A key lands in bucket code % bucketCount: with 10 buckets the codes 0, 10, 20 and 30 share
    // bucket 0, and with 31 they fall into four different ones.
    std::uint64_t code = 0;
    // Tells apart keys with equal codes, so a chain can hold several distinct keys that no rehash
    // can separate.
    int id = 0;

    std::uint64_t hashCode() const { return code; }
    // Comparing the code alone would merge keys that collide on purpose, and repeated codes would
    // then count as one entry.
    bool operator==(const CodedKey& other) const { return code == other.code && id == other.id; }
};

using CodedTable = Table<CodedKey, int>;

// Inserts one key per code, with ids 0, 1, 2...; returns the bucket count after each insertion.
std::vector<std::uint64_t> insertCodes(CodedTable& table, const std::vector<std::uint64_t>& codes) {
    std::vector<std::uint64_t> bucketCounts;
    // Starting at the current size lets a later call continue the numbering, so that a repeated
    // code still forms a new key. This holds as long as nothing was removed between the calls;
    // after a removal an id could come up twice.
    int id = static_cast<int>(table.size());
    for (std::uint64_t code : codes) {
        bool created = false;
        table.getCreateEntry({code, id}, created).value = id;
        EXPECT_TRUE(created);
        ++id;
        bucketCounts.push_back(table.bucketCount());
    }
    return bucketCounts;
}

// Keeps iteration order, so comparing two results also compares bucket and chain order, not just
// membership.
template <class T>
std::vector<std::pair<CodedKey, int>> contents(const T& table) {
    std::vector<std::pair<CodedKey, int>> out;
    for (const auto& entry : table) {
        out.emplace_back(entry.key, entry.value);
    }
    return out;
}

std::vector<std::uint64_t> codesInOrder(const CodedTable& table) {
    std::vector<std::uint64_t> out;
    for (const auto& entry : table) {
        out.push_back(entry.key.code);
    }
    return out;
}

// The same expression, message, file and line are expected whichever allocation was refused, be it
// a bucket array, a node, a rehash or a copy. The first assertion keeps the loop from passing on
// an empty list of reports.
void expectTableOutOfMemoryReports(const FailureRecorder& recorder) {
    ASSERT_NE(recorder.count(), 0u);
    for (const auto& report : recorder.reports()) {
        EXPECT_EQ(report.expression, "m_bucket != NULL");
        EXPECT_EQ(report.message, "MemoryManager::alloc returned NULL. Out of memory.");
        EXPECT_EQ(report.file, "CVB/include/CVB/Table");
        EXPECT_EQ(report.line, 219);
    }
}

// Runs body on a thread with a small stack, so that work proportional to a chain's length on
// the stack would overflow it.
template <class Body>
void runOnSmallStack(Body body, std::size_t stackBytes) {
    // The attributes must carry the stack size before pthread_create reads them; the size of a
    // running thread's stack can't be set this way.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes, so
    // body has to travel through the void pointer.
    auto trampoline = [](void* argument) -> void* {
        (*static_cast<Body*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &body), 0);
    // body is a local whose address the thread uses, so the join must come before this function
    // returns. It also means the caller sees the finished result.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace

// Buckets are allocated lazily, so every lookup, removal and iteration here has to cope with a
// table that has no bucket array, where code % bucketCount would divide by zero.
TEST(Table, AnUntouchedTableAnswersAbsentWithoutAllocating) {
    auto manager = makeManager();
    Table<std::string, int> table(manager);
    std::string removedKey = "untouched";
    int removedValue = 5;
    EXPECT_EQ(table.getPointer("a"), nullptr);
    EXPECT_EQ(table.getEntryPointer("a"), nullptr);
    EXPECT_FALSE(table.containsKey("a"));
    EXPECT_FALSE(table.remove("a"));
    // Even with copying out requested, a key that is absent must leave both output arguments as
    // they were.
    EXPECT_FALSE(table.remove("a", removedKey, removedValue, true));
    EXPECT_TRUE(table.begin() == table.end());
    Array<std::string> keys;
    table.getKeys(keys);
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_EQ(table.bucketCount(), 0u);
    EXPECT_EQ(manager->allocs, 0u);
    EXPECT_EQ(removedKey, "untouched");
    EXPECT_EQ(removedValue, 5);
}

TEST(Table, TheFirstInsertionCreatesTenBucketsAndAKeyIsStoredOnce) {
    auto manager = makeManager();
    Table<std::string, int> table(manager);
    bool created = false;
    auto& entry = table.getCreateEntry("key", created);
    entry.value = 7;
    EXPECT_TRUE(created);
    EXPECT_EQ(table.bucketCount(), 10u);
    EXPECT_EQ(manager->allocs, 2u);  // the bucket array and one node

    auto& again = table.getCreateEntry("key", created);
    EXPECT_FALSE(created);
    // The second call returns the very same entry, not an equal one, so the value written through
    // the first reference is still there.
    EXPECT_EQ(&again, &entry);
    EXPECT_EQ(again.value, 7);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(manager->allocs, 2u);
}

// A rehash needs a chain that already holds three entries and codes in it, or in the new key, that
// differ. With {5, 15, 25, 5} the fourth key finds three entries of mixed codes and the table goes
// from 10 to 10 x 3 + 1 = 31 buckets. Eight keys of code 5 stay at 10, since no bucket count could
// spread them.
TEST(Table, ALongChainOfDistinctCodesRehashes) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> codes;
        std::vector<std::uint64_t> bucketCounts;
    };
    const Case cases[] = {
        {"fourth distinct code in one bucket", {0, 10, 20, 30}, {10, 10, 10, 31}},
        {"one code never rehashes", {5, 5, 5, 5, 5, 5, 5, 5}, {10, 10, 10, 10, 10, 10, 10, 10}},
        {"a new code after a chain of one code", {5, 5, 5, 15}, {10, 10, 10, 31}},
        {"the chain's code again, with others in it", {5, 15, 25, 5}, {10, 10, 10, 31}},
        {"three in a chain is not long", {0, 10, 20, 1, 2}, {10, 10, 10, 10, 10}},
        // 12 entries when the chain gets long: max(10 x 3 + 1, 12 x 3).
        {"entries decide when there are many",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 20, 30},
         {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 36}},
    };
    for (const Case& c : cases) {
        CodedTable table;
        EXPECT_EQ(insertCodes(table, c.codes), c.bucketCounts) << c.what;
        int id = 0;
        for (std::uint64_t code : c.codes) {
            // Looks up each key after any rehash, with the id insertCodes gave it, so an entry
            // lost or misplaced in the move shows up here.
            const int* value = table.getPointer({code, id});
            ASSERT_NE(value, nullptr) << c.what;
            EXPECT_EQ(*value, id);
            ++id;
        }
    }
}

// Key {0, 0} was inserted first and so sits last in the chain. The search passes three entries of
// different codes to reach it, yet growth is tied to adding a key, not to the length of the walk.
TEST(Table, FindingAnExistingKeyAtTheEndOfALongChainDoesNotRehash) {
    CodedTable table;
    insertCodes(table, {0, 10, 20});
    bool created = true;
    table.getCreateEntry({0, 0}, created);
    EXPECT_FALSE(created);
    EXPECT_EQ(table.bucketCount(), 10u);
    EXPECT_EQ(table.size(), 3u);
}

// The cases sit on both sides of each threshold. For 66 entries, 66 x 15 = 990 does not exceed
// 1000 buckets, so nothing happens; for 67, 1005 does, giving 1000 x 3 + 1 = 3001. For 333334
// entries, 1000002 exceeds 1000001 buckets, and 1000001 x 1.5 truncated plus 1 is 1500002.
TEST(Table, TheBucketsPerEntryRatioAndTheScaleFollowTheTableSize) {
    struct Case {
        std::uint64_t entries;  // when the fourth key joins the chain
        std::uint64_t buckets;
        std::uint64_t expected;
    };
    // Rehash when buckets < entries x ratio (15, 10 above 5,000, 5 above 10,000, 3 above
    // 50,000), to trunc(buckets x scale) + 1 (scale 3, 2 above 100,000, 1.5 above 1,000,000).
    const Case cases[] = {
        {66, 1000, 1000},          {67, 1000, 3001},          {5000, 74999, 224998},
        {5001, 74999, 74999},      {10000, 99999, 299998},    {10001, 99999, 99999},
        {50000, 249999, 499999},   {50001, 249999, 249999},   {20001, 100000, 300001},
        {20001, 100001, 200003},   {333334, 1000001, 1500002},
    };
    for (const Case& c : cases) {
        CodedTable table;
        // Sizing the empty table first fixes the bucket count under test; the filling below never
        // makes a chain longer than three, so it can't trigger growth itself.
        table.resize(c.buckets);
        std::vector<std::uint64_t> codes;
        for (std::uint64_t code = 1; code <= c.entries - 3; ++code) {
            codes.push_back(code);  // one per bucket
        }
        // These three codes are multiples of the bucket count and share bucket 0, which the loop
        // left free by starting at code 1.
        codes.insert(codes.end(), {0, c.buckets, 2 * c.buckets});
        insertCodes(table, codes);
        ASSERT_EQ(table.bucketCount(), c.buckets);
        ASSERT_EQ(table.size(), c.entries);
        // The fourth multiple meets a chain of three distinct codes, so now the ratio alone
        // decides whether the table grows.
        insertCodes(table, {3 * c.buckets});
        EXPECT_EQ(table.bucketCount(), c.expected) << c.entries << " entries in " << c.buckets << " buckets";
        // Code 0 was added after entries - 3 others, whose ids began at 0, so its own id is
        // entries - 3.
        EXPECT_TRUE(table.containsKey({0, static_cast<int>(c.entries) - 3}));
    }
}

TEST(Table, IdenticalCodesStayInOneChainAndCopyWithoutRecursion) {
    CodedTable table;
    std::vector<std::uint64_t> codes(10000, 42);
    const auto bucketCounts = insertCodes(table, codes);
    EXPECT_EQ(bucketCounts, std::vector<std::uint64_t>(codes.size(), 10));

    // A copy that recursed along the chain would need far more than this stack.
    CodedTable copy;
    // Ten thousand nested calls at even 16 bytes each would take 160,000 bytes, against the 65,536
    // given here. The copy is declared outside the lambda, so its destructor does not run on the
    // small stack.
    runOnSmallStack([&] { copy.copyFrom(table); }, 64 * 1024);
    EXPECT_EQ(copy.size(), table.size());
    EXPECT_EQ(copy.bucketCount(), 10u);
    EXPECT_EQ(contents(copy), contents(table));
    EXPECT_TRUE(copy.containsKey({42, 0}));
}

// New keys go to the head of their chain: 13 comes before 3 in bucket 3 of 10. With 5 buckets both
// still belong to bucket 3, but moving 13 first and then 3 puts 3 in front.
TEST(Table, IterationGoesByBucketThenNewestFirstAndRehashingReversesChains) {
    CodedTable table;
    insertCodes(table, {3, 1, 13});
    EXPECT_EQ(codesInOrder(table), (std::vector<std::uint64_t>{1, 13, 3}));
    // Old chains are taken from their heads and pushed onto the new heads.
    table.resize(5);
    EXPECT_EQ(table.bucketCount(), 5u);
    EXPECT_EQ(codesInOrder(table), (std::vector<std::uint64_t>{1, 3, 13}));
    Array<CodedKey> keys;
    // A leftover element proves that getKeys replaces the array's contents instead of appending to
    // them.
    keys.append({99, 99});
    table.getKeys(keys);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].code, 1u);
    EXPECT_EQ(keys[1].code, 3u);
    EXPECT_EQ(keys[2].code, 13u);
}

TEST(Table, CopiesKeepBucketAndChainOrderOnTheirOwnManager) {
    auto manager = makeManager();
    Table<std::string, int> original(manager);
    for (int i = 0; i < 300; ++i) {
        original.set("key" + std::to_string(i * 7), i);
    }
    const auto ordered = [](const Table<std::string, int>& table) {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& entry : table) {
            out.emplace_back(entry.key, entry.value);
        }
        return out;
    };

    Table<std::string, int> copy(original);
    EXPECT_EQ(copy.bucketCount(), original.bucketCount());
    EXPECT_EQ(copy.size(), 300u);
    // Pushing copied nodes onto chain heads would reverse the chains, so equal sequences show that
    // the copy keeps the order within each chain too.
    EXPECT_EQ(ordered(copy), ordered(original));
    // A copy-constructed table takes the default manager, not the one its source was given;
    // assignment below keeps the target's own.
    EXPECT_EQ(copy.getMemoryManager(), CVB::MemoryManager::create());
    copy.set("key0", -1);
    EXPECT_EQ(original.get("key0"), 0);

    // Assignment frees what the target had, on the target's own manager.
    auto targetManager = makeManager();
    Table<std::string, int> assigned(targetManager);
    for (int i = 0; i < 50; ++i) {
        assigned.set("old" + std::to_string(i), i);
    }
    assigned = original;
    EXPECT_EQ(ordered(assigned), ordered(original));
    EXPECT_FALSE(assigned.containsKey("old1"));
    // What remains allocated is 300 nodes and one bucket array. The 50 old nodes and their array
    // must be gone, or the difference would be larger.
    EXPECT_EQ(targetManager->allocs - targetManager->frees, 300u + 1u);
    // Assignment discards the target's entries, so without special handling a self-assignment
    // would destroy its own source.
    assigned = assigned;
    EXPECT_EQ(ordered(assigned), ordered(original));

    Table<std::string, int> moved(std::move(assigned));
    EXPECT_EQ(ordered(moved), ordered(original));
    EXPECT_EQ(assigned.size(), 0u);
    // The moved-from table is empty but usable: its next insertion allocates ten fresh buckets
    // like that of a new table.
    assigned.set("fresh", 1);
    EXPECT_EQ(assigned.bucketCount(), 10u);
}

TEST(Table, RemoveUnlinksAnyNodeOfAChainAndCopiesOutOnlyWhenAsked) {
    CodedTable table;
    insertCodes(table, {0, 10, 20, 7});  // bucket 0 holds 20, 10, 0
    // The removals take the middle of the chain, then its tail, then its head, since each position
    // is unlinked differently: the head through the bucket, the others through the node before.
    EXPECT_TRUE(table.remove({10, 1}));
    EXPECT_EQ(codesInOrder(table), (std::vector<std::uint64_t>{20, 0, 7}));
    EXPECT_FALSE(table.remove({10, 1}));
    EXPECT_FALSE(table.remove({20, 0}));  // same code, other key
    EXPECT_TRUE(table.remove({0, 0}));
    EXPECT_TRUE(table.remove({20, 2}));
    EXPECT_EQ(codesInOrder(table), (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(table.size(), 1u);
    // Removing entries never shrinks the bucket array, here or below where the last entry goes;
    // clear is what gives it back.
    EXPECT_EQ(table.bucketCount(), 10u);

    Table<std::string, std::string> strings;
    strings.set("a", "alpha");
    strings.set("b", "beta");
    std::string key = "untouched";
    std::string value = "untouched";
    // The last argument governs only the copying out: with false the entry is still removed, as
    // the final size of 0 confirms.
    EXPECT_TRUE(strings.remove("a", key, value, false));
    EXPECT_EQ(key, "untouched");
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(strings.remove("b", key, value, true));
    EXPECT_EQ(key, "b");
    EXPECT_EQ(value, "beta");
    EXPECT_FALSE(strings.remove("b", key, value, true));
    EXPECT_EQ(strings.size(), 0u);
    EXPECT_EQ(strings.bucketCount(), 10u);
}

TEST(Table, ClearingReturnsEverythingAndStartsOverWithTenBuckets) {
    auto manager = makeManager();
    CodedTable table(manager);
    insertCodes(table, {0, 10, 20, 30, 40});
    // The fourth key, 30, caused the growth to 31; 40 then falls into bucket 40 % 31 = 9 and
    // changes nothing.
    ASSERT_EQ(table.bucketCount(), 31u);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.bucketCount(), 0u);
    EXPECT_TRUE(table.begin() == table.end());
    // Equal counts mean that the bucket array was returned as well as the nodes, along with the
    // ten-bucket array that the rehash replaced.
    EXPECT_EQ(manager->allocs, manager->frees);
    insertCodes(table, {1});
    EXPECT_EQ(table.bucketCount(), 10u);
}

TEST(Table, ConveniencesBuiltOnGetCreateEntry) {
    Table<int, int> table;
    table.set(1, 10);
    table[2] = 20;
    // Existing entries are reached through the same operator that creates missing ones, so this
    // updates 10 to 11 and the size stays at three.
    table[1] += 1;
    table.set(-3, 30);
    EXPECT_EQ(table.get(1), 11);
    EXPECT_EQ(table.get(2), 20);
    EXPECT_EQ(table.get(-3), 30);
    EXPECT_EQ(table.size(), 3u);
    // get throws for a missing key, where getPointer and getEntryPointer return null.
    EXPECT_THROW(table.get(4), std::out_of_range);
    const auto& constTable = table;
    EXPECT_THROW(constTable.get(4), std::out_of_range);
    ASSERT_NE(constTable.getEntryPointer(2), nullptr);
    EXPECT_EQ(constTable.getEntryPointer(2)->key, 2);
    EXPECT_EQ(*constTable.getPointer(-3), 30);
}

TEST(TableFailure, RefusedAllocationsAreReportedAndLeaveTheTableConsistent) {
    // Declared outside the blocks so that it collects the reports of the four failures together
    // for the count at the end.
    FailureRecorder recorder;
    {
        // The first bucket array.
        auto manager = makeManager(0);
        CodedTable table(manager);
        EXPECT_THROW(insertCodes(table, {1}), std::bad_alloc);
        EXPECT_EQ(table.bucketCount(), 0u);
        EXPECT_EQ(table.size(), 0u);
    }
    {
        // A node.
        auto manager = makeManager(1);
        CodedTable table(manager);
        EXPECT_THROW(insertCodes(table, {1}), std::bad_alloc);
        EXPECT_EQ(table.bucketCount(), 10u);
        EXPECT_EQ(table.size(), 0u);
        EXPECT_TRUE(table.begin() == table.end());
        // The limit is on the total number of allocations, not on those still to come. The bucket
        // array from the failed attempt is kept and counts as one, so two leaves room for exactly
        // one node.
        manager->allowed = 2;
        insertCodes(table, {1});
        EXPECT_EQ(table.size(), 1u);
    }
    {
        // The bucket array of a rehash.
        auto manager = makeManager();
        CodedTable table(manager);
        insertCodes(table, {0, 10, 20});
        // Setting the limit to the number already made refuses the very next request, which is the
        // larger bucket array.
        manager->allowed = manager->allocs;
        EXPECT_THROW(insertCodes(table, {30}), std::bad_alloc);
        EXPECT_EQ(table.bucketCount(), 10u);
        // The old chain must be whole and in its old order, so the new array has to be obtained
        // before any node is moved.
        EXPECT_EQ(codesInOrder(table), (std::vector<std::uint64_t>{20, 10, 0}));
    }
    {
        // Part way through a copy: the target is left empty and nothing leaks.
        CodedTable source;
        // Fourteen entries in ten buckets need 15 allocations to copy, so a limit of six stops
        // after the bucket array and five nodes.
        insertCodes(source, {0, 10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12});
        auto manager = makeManager(6);
        {
            CodedTable target(manager);
            EXPECT_THROW(target.copyFrom(source), std::bad_alloc);
            EXPECT_EQ(target.size(), 0u);
            EXPECT_EQ(target.bucketCount(), 0u);
            EXPECT_TRUE(target.begin() == target.end());
        }
        EXPECT_EQ(manager->allocs, 6u);
        EXPECT_EQ(manager->frees, 6u);
    }
    // One report per refused allocation, four in total: a retry or a second report on the way out
    // would change the count.
    EXPECT_EQ(recorder.count(), 4u);
    expectTableOutOfMemoryReports(recorder);
}

TEST(Table, AgreesWithAStandardMapOverRandomOperations) {
    // A fixed seed repeats the same operations on every run, so a failing step can be reproduced.
    std::mt19937 random(12345);
    Table<std::string, int> table;
    std::unordered_map<std::string, int> model;
    for (int step = 0; step < 40000; ++step) {
        // Only 3000 possible keys over 40000 steps make overwrites, successful removals and
        // reinsertions frequent.
        const std::string key = "k" + std::to_string(random() % 3000);
        const int value = static_cast<int>(random() % 1000);
        switch (random() % 4) {
            case 0:
            case 1: {
                bool created = false;
                table.getCreateEntry(key, created).value = value;
                // Must run before the model is updated on the next line, after which the key would
                // always be present.
                EXPECT_EQ(created, model.count(key) == 0);
                model[key] = value;
                break;
            }
            case 2: {
                std::string removedKey;
                int removedValue = -1;
                const bool removed = table.remove(key, removedKey, removedValue, true);
                const auto found = model.find(key);
                // An assertion that stops the test, because the branch below dereferences found,
                // which is valid only if both sides agree.
                ASSERT_EQ(removed, found != model.end());
                if (removed) {
                    EXPECT_EQ(removedKey, key);
                    EXPECT_EQ(removedValue, found->second);
                    model.erase(found);
                }
                break;
            }
            default: {
                const int* got = table.getPointer(key);
                const auto found = model.find(key);
                ASSERT_EQ(got != nullptr, found != model.end());
                if (got != nullptr) {
                    EXPECT_EQ(*got, found->second);
                }
            }
        }
        ASSERT_EQ(table.size(), model.size());
    }
    // Iteration visits every entry once, bucket by bucket.
    std::unordered_map<std::string, int> seen;
    std::uint64_t previousBucket = 0;
    for (const auto& entry : table) {
        const std::uint64_t bucket = HashTrait<std::string>::hashCode(entry.key) % table.bucketCount();
        // Buckets may be skipped when empty but never revisited, so the index can stay equal or
        // rise. The failed emplace below would expose an entry visited twice.
        EXPECT_GE(bucket, previousBucket);
        previousBucket = bucket;
        EXPECT_TRUE(seen.emplace(entry.key, entry.value).second);
    }
    EXPECT_EQ(seen, model);
}

TEST(HashTrait, StringsHashWithSuperFastHash) {
    // Expected codes computed once from the algorithm's definition by a separate script, not
    // with this library.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {""s, 0u},
        {"a"s, 291415938u},
        {"b"s, 1891737825u},
        {"ab"s, 1366002500u},
        {"abc"s, 3535673738u},
        {"abcd"s, 3671636187u},
        {"hello world"s, 2794219650u},
        {"\xe9"s, 1776944832u},                 // one-byte tail above 0x7F
        {"ab\xff"s, 3261008212u},                // three-byte tail above 0x7F
        {"caf\xc3\xa9!"s, 2972568178u},
        {"\x80\x81\x82"s, 322990573u},
    };
    // The lengths 0, 1, 2, 3, 4, 6 and 11 cover each tail of zero to three bytes that can remain
    // after the four-byte blocks.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(HashTrait<std::string>::hashCode(text), expected) << '"' << text << '"';
    }
}

TEST(HashTrait, A128BitValueHashesItsBytesLowHalfFirst) {
    // Computed like the string codes, over the 16 little-endian bytes with initial hash 16.
    const unsigned __int128 value =
        (static_cast<unsigned __int128>(0x0123456789abcdefULL) << 64) | 0xfedcba9876543210ULL;
    // The bytes run 10 32 54 up to fe for the low half, then ef cd ab up to 01 for the high half.
    EXPECT_EQ(HashTrait<unsigned __int128>::hashCode(value), 3154516242u);
    EXPECT_EQ(HashTrait<unsigned __int128>::hashCode(1), 3976277042u);
    // Zero still has a nonzero code because the hash starts from the length 16, unlike the empty
    // string, which starts and ends at 0.
    EXPECT_EQ(HashTrait<unsigned __int128>::hashCode(0), 2169794774u);
}

TEST(HashTrait, StringEqualityNeedsTheSameLengthAndBytes) {
    // The s suffix keeps the embedded zero, making three-character strings. A comparison that
    // stopped at the zero would call the next pair equal, and one that ignored length could accept
    // "ab" and "ab\0".
    EXPECT_TRUE(CVB::EqualsTrait<std::string>::equals("a\0b"s, "a\0b"s));
    EXPECT_FALSE(CVB::EqualsTrait<std::string>::equals("a\0b"s, "a\0c"s));
    EXPECT_FALSE(CVB::EqualsTrait<std::string>::equals("ab"s, "ab\0"s));
}

TEST(Set, MembersAreTheTrueKeysOfItsTable) {
    Set<std::string> set;
    EXPECT_TRUE(set.insert("x"));
    EXPECT_TRUE(set.insert("y"));
    EXPECT_FALSE(set.insert("x"));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains("x"));
    EXPECT_FALSE(set.contains("z"));

    Set<std::string> copy(set);
    EXPECT_TRUE(copy.remove("x"));
    EXPECT_FALSE(copy.remove("x"));
    // The removal from the copy must not reach the original, so the two sets can't share storage.
    EXPECT_TRUE(set.contains("x"));

    Array<std::string> members;
    members.append("stale");
    set.getMembers(members);
    ASSERT_EQ(members.size(), 2u);
    // Members come in the table's bucket order, which depends on their hash codes, so either order
    // is accepted.
    EXPECT_TRUE((members[0] == "x" && members[1] == "y") || (members[0] == "y" && members[1] == "x"));

    set.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_FALSE(set.contains("y"));
    EXPECT_EQ(copy.size(), 1u);
}
