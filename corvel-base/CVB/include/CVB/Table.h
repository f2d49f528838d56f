/// \class CVB::Table
/// Hash map with separate chaining: singly linked nodes hang off an array of buckets that starts
/// at 10 on the first insertion and grows only when a chain of distinct hash codes gets long.
/// Hashing and key equality come from HashFunc::hashCode and EqualsFunc::equals.
///
/// Invariant: every node of bucket b stores its key's full hash code c with c % bucketCount == b;
/// keys are unique under EqualsFunc; m_entryCount is the number of nodes; m_bucket is null
/// exactly when m_bucketCount is 0.
/// A manager without storage (bucket array or node) goes through the failure check; if the hook
/// lets the operation go on, it throws std::bad_alloc and the table keeps its previous entries.
/// \ingroup memory
#pragma once

#include "CVB/Array.h"
#include "CVB/HashTrait.h"
#include "CVB/MemoryManager.h"
#include "CVB/debugAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace CVB {

template <class Key, class Value, class HashFunc = HashTrait<Key>, class EqualsFunc = EqualsTrait<Key>>
class Table {
public:
    /// A key and its value.
    class Entry {
    public:
        /// The key; fixed while the entry is in a table.
        Key key;
        /// The value.
        Value value;

        /// The value is default-initialised: a scalar is left unset until the caller assigns it.
        explicit Entry(const Key& k) : key(k) {}
        /// Key k with value v.
        Entry(const Key& k, const Value& v) : key(k), value(v) {}
    };

private:
    struct Node {
        Entry entry;
        std::uint64_t hashCode;
        Node* next;

        Node(const Key& key, std::uint64_t code, Node* successor) : entry(key), hashCode(code), next(successor) {}
        Node(const Entry& e, std::uint64_t code, Node* successor) : entry(e), hashCode(code), next(successor) {}
    };

    template <bool IS_CONST>
    class IteratorBase {
    public:
        using EntryRef = std::conditional_t<IS_CONST, const Entry&, Entry&>;

        /// A finished iterator, equal to end().
        IteratorBase() = default;

        EntryRef operator*() const { return node->entry; }
        std::conditional_t<IS_CONST, const Entry*, Entry*> operator->() const { return &node->entry; }
        IteratorBase& operator++() {
            node = node->next;
            findNext();
            return *this;
        }
        bool isValid() const { return !isDone; }
        bool operator==(const IteratorBase& other) const {
            return (isDone || other.isDone) ? isDone == other.isDone : node == other.node;
        }

    private:
        friend class Table;

        IteratorBase(Node** bucket, std::uint64_t bucketCount)
            : node(bucketCount == 0 ? nullptr : bucket[0]), numBuckets(bucketCount), buckets(bucket), isDone(false) {
            findNext();
        }

        // Moves on to the head of the next non-empty bucket while there is no current node.
        void findNext() {
            while (node == nullptr) {
                ++index;
                if (index >= numBuckets) {
                    buckets = nullptr;
                    index = 0;
                    isDone = true;
                    return;
                }
                node = buckets[index];
            }
        }

        std::uint64_t index = 0;
        Node* node = nullptr;
        std::uint64_t numBuckets = 0;
        Node** buckets = nullptr;
        bool isDone = true;
    };

public:
    /// Iterates the entries (see begin).
    using Iterator = IteratorBase<false>;
    /// Iterates the entries without changing them.
    using ConstIterator = IteratorBase<true>;

    /// Empty, with the process-wide default manager; allocates nothing.
    Table() : m_manager(MemoryManager::create()) {}
    /// Empty, allocating buckets and nodes from manager.
    explicit Table(MemoryManager::Ref manager) : m_manager(std::move(manager)) {}
    /// Same entries in the same bucket and chain order, on a fresh handle to the default manager.
    Table(const Table& other) : m_manager(MemoryManager::create()) { copyFrom(other); }
    /// Takes the nodes and shares the manager that allocated them; other is left empty.
    Table(Table&& other) noexcept
        : m_entryCount(std::exchange(other.m_entryCount, 0)),
          m_bucket(std::exchange(other.m_bucket, nullptr)),
          m_bucketCount(std::exchange(other.m_bucketCount, 0)),
          m_manager(other.m_manager) {}
    virtual ~Table() { freeMemory(); }

    /// Replaces the entries with copies of other's.
    Table& operator=(const Table& other) {
        if (this != &other) {
            freeMemory();
            copyFrom(other);
        }
        return *this;
    }
    /// Takes other's nodes and manager after releasing this table's; other is left empty.
    Table& operator=(Table&& other) noexcept {
        if (this != &other) {
            freeMemory();
            m_entryCount = std::exchange(other.m_entryCount, 0);
            m_bucket = std::exchange(other.m_bucket, nullptr);
            m_bucketCount = std::exchange(other.m_bucketCount, 0);
            m_manager = other.m_manager;
        }
        return *this;
    }

    /// The number of entries.
    std::uint64_t size() const { return m_entryCount; }
    /// The number of buckets; 0 before the first insertion.
    std::uint64_t bucketCount() const { return m_bucketCount; }
    /// The manager buckets and nodes come from.
    const MemoryManager::Ref& getMemoryManager() const { return m_manager; }

    /// The entry for key, created (value default-initialised) when absent; created tells which.
    ///@{
    Entry& getCreateEntry(const Key& key, bool& created) {
        created = false;
        if (m_bucketCount == 0) {
            resize(10);
        }
        const std::uint64_t code = static_cast<std::uint64_t>(HashFunc::hashCode(key));
        std::uint64_t b = code % m_bucketCount;

        Node* node = m_bucket[b];
        if (node == nullptr) {
            m_bucket[b] = newNode(key, code, nullptr);
            ++m_entryCount;
            created = true;
            return m_bucket[b]->entry;
        }

        std::uint64_t chainLength = 1;
        bool allSameCode = true;
        for (; node != nullptr; node = node->next) {
            ++chainLength;
            if (node->hashCode == code) {
                if (EqualsFunc::equals(node->entry.key, key)) {
                    return node->entry;
                }
            } else {
                allSameCode = false;
            }
        }

        // More buckets cannot separate a chain of one code, so only distinct codes rehash.
        const std::uint64_t bucketsPerEntry =
            m_entryCount > 50000 ? 3 : (m_entryCount > 10000 ? 5 : (m_entryCount > 5000 ? 10 : 15));
        if (chainLength > 3 && !allSameCode && m_bucketCount < m_entryCount * bucketsPerEntry) {
            const float scale = m_bucketCount > 1000000 ? 1.5f : (m_bucketCount > 100000 ? 2.0f : 3.0f);
            const auto byBuckets =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<float>(m_bucketCount) * scale)) + 1;
            const auto byEntries =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<float>(m_entryCount) * scale));
            resize(std::max(byBuckets, byEntries));
            b = code % m_bucketCount;
        }

        Node* fresh = newNode(key, code, m_bucket[b]);
        m_bucket[b] = fresh;
        ++m_entryCount;
        created = true;
        return fresh->entry;
    }
    Entry& getCreateEntry(const Key& key) {
        bool created;
        return getCreateEntry(key, created);
    }
    ///@}

    /// Null when absent.
    ///@{
    Value* getPointer(const Key& key) {
        Node* node = findNode(key);
        return node == nullptr ? nullptr : &node->entry.value;
    }
    const Value* getPointer(const Key& key) const { return const_cast<Table*>(this)->getPointer(key); }
    ///@}
    /// The entry of key, or null when absent.
    Entry* getEntryPointer(const Key& key) {
        Node* node = findNode(key);
        return node == nullptr ? nullptr : &node->entry;
    }
    /// The entry of key, or null when absent.
    const Entry* getEntryPointer(const Key& key) const { return const_cast<Table*>(this)->getEntryPointer(key); }
    /// Whether key has an entry.
    bool containsKey(const Key& key) const { return findNode(key) != nullptr; }

    /// The value of a present key; throws std::out_of_range when absent.
    ///@{
    Value& get(const Key& key) {
        Node* node = findNode(key);
        if (node == nullptr) {
            throw std::out_of_range("CVB::Table::get: no such key");
        }
        return node->entry.value;
    }
    const Value& get(const Key& key) const { return const_cast<Table*>(this)->get(key); }
    ///@}
    /// Creates the entry when absent, then assigns value.
    void set(const Key& key, const Value& value) { getCreateEntry(key).value = value; }
    /// The value for key, created (default-initialised) when absent.
    Value& operator[](const Key& key) { return getCreateEntry(key).value; }

    /// True when an entry was removed. The bucket count never shrinks.
    bool remove(const Key& key) {
        Node* node = unlink(key);
        if (node == nullptr) {
            return false;
        }
        deleteNode(node);
        return true;
    }
    /// As remove(key); when updateRemoved, the removed key and value are copied out first,
    /// otherwise the outputs are untouched.
    bool remove(const Key& key, Key& removedKey, Value& removedValue, bool updateRemoved) {
        Node* node = unlink(key);
        if (node == nullptr) {
            return false;
        }
        if (updateRemoved) {
            removedKey = node->entry.key;
            removedValue = node->entry.value;
        }
        deleteNode(node);
        return true;
    }

    /// Clears keys without shrinking it, then appends every key in iteration order.
    template <std::size_t MIN>
    void getKeys(Array<Key, MIN>& keys) const {
        keys.fastClear();
        for (const Entry& entry : *this) {
            keys.append(entry.key);
        }
    }

    /// Removes every entry and the buckets; the next insertion starts again with 10 buckets.
    void clear() { freeMemory(); }

    /// Destroys every node and returns the nodes and the bucket array to the manager.
    void freeMemory() {
        for (std::uint64_t b = 0; b < m_bucketCount; ++b) {
            Node* node = m_bucket[b];
            while (node != nullptr) {
                Node* next = node->next;
                deleteNode(node);
                node = next;
            }
            m_bucket[b] = nullptr;
        }
        m_manager->free(m_bucket);
        m_entryCount = 0;
        m_bucket = nullptr;
        m_bucketCount = 0;
    }

    /// Rehashes into n buckets (n >= 1; 0 is ignored) from the stored codes. Each old chain is
    /// taken from its head and pushed onto the heads of the new chains. Throws std::bad_alloc
    /// after the failure check when the manager has no storage; the table is then unchanged.
    void resize(std::uint64_t n) {
        if (n == 0) {
            return;
        }
        Node** fresh = allocateBuckets(n);
        for (std::uint64_t b = 0; b < m_bucketCount; ++b) {
            Node* node = m_bucket[b];
            while (node != nullptr) {
                Node* next = node->next;
                Node*& head = fresh[node->hashCode % n];
                node->next = head;
                head = node;
                node = next;
            }
            m_bucket[b] = nullptr;
        }
        m_manager->free(m_bucket);
        m_bucket = fresh;
        m_bucketCount = n;
    }

    /// Copies other's entries into this table, which must be empty, with the same bucket count
    /// and the same chain order. Chains are cloned front to back without recursion: a chain of
    /// one hash code is never split by rehashing and can be as long as the table. On failure
    /// (std::bad_alloc after the failure check, or a throwing copy) this table is left empty.
    void copyFrom(const Table& other) {
        if (&other == this || other.m_bucketCount == 0) {
            return;
        }
        m_bucket = allocateBuckets(other.m_bucketCount);
        m_bucketCount = other.m_bucketCount;
        m_entryCount = 0;
        try {
            for (std::uint64_t b = 0; b < m_bucketCount; ++b) {
                Node** tail = &m_bucket[b];
                for (const Node* node = other.m_bucket[b]; node != nullptr; node = node->next) {
                    *tail = newNode(node->entry, node->hashCode, nullptr);
                    tail = &(*tail)->next;
                    ++m_entryCount;
                }
            }
        } catch (...) {
            freeMemory();
            throw;
        }
    }

    /// Bucket order, then chain order (newest first until a rehash rebuilds the chains).
    ///@{
    Iterator begin() { return Iterator(m_bucket, m_bucketCount); }
    Iterator end() { return Iterator(); }
    ConstIterator begin() const { return ConstIterator(m_bucket, m_bucketCount); }
    ConstIterator end() const { return ConstIterator(); }
    ///@}

private:
    std::uint64_t m_entryCount = 0;
    Node** m_bucket = nullptr;
    std::uint64_t m_bucketCount = 0;
    MemoryManager::Ref m_manager;

    [[noreturn]] static void reportOutOfMemory() {
        failureCheck("m_bucket != NULL", "MemoryManager::alloc returned NULL. Out of memory.", "CVB/include/CVB/Table",
                     219);
        throw std::bad_alloc();
    }

    // Null-filled.
    Node** allocateBuckets(std::uint64_t n) {
        void* block = n > SIZE_MAX / sizeof(Node*) ? nullptr : m_manager->alloc(n * sizeof(Node*));
        if (block == nullptr) {
            reportOutOfMemory();
        }
        auto** buckets = static_cast<Node**>(block);
        std::fill_n(buckets, n, nullptr);
        return buckets;
    }

    template <class Source>
    Node* newNode(const Source& source, std::uint64_t code, Node* next) {
        void* block = m_manager->alloc(sizeof(Node));
        if (block == nullptr) {
            reportOutOfMemory();
        }
        try {
            return new (block) Node(source, code, next);
        } catch (...) {
            m_manager->free(block);
            throw;
        }
    }

    // Takes key's node out of its chain and the count; null when absent.
    Node* unlink(const Key& key) {
        if (m_bucketCount == 0) {
            return nullptr;
        }
        const std::uint64_t code = static_cast<std::uint64_t>(HashFunc::hashCode(key));
        for (Node** link = &m_bucket[code % m_bucketCount]; *link != nullptr; link = &(*link)->next) {
            Node* node = *link;
            if (node->hashCode == code && EqualsFunc::equals(node->entry.key, key)) {
                *link = node->next;
                --m_entryCount;
                return node;
            }
        }
        return nullptr;
    }

    void deleteNode(Node* node) {
        node->~Node();
        m_manager->free(node);
    }

    Node* findNode(const Key& key) const {
        if (m_bucketCount == 0) {
            return nullptr;
        }
        const std::uint64_t code = static_cast<std::uint64_t>(HashFunc::hashCode(key));
        for (Node* node = m_bucket[code % m_bucketCount]; node != nullptr; node = node->next) {
            if (node->hashCode == code && EqualsFunc::equals(node->entry.key, key)) {
                return node;
            }
        }
        return nullptr;
    }
};

}  // namespace CVB
