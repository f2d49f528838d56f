/// \class CVB::Set
/// Hash set: a Table from the member type to bool in which every present member maps to true.
/// Hashing, equality, growth and iteration order are the table's.
/// \ingroup memory
#pragma once

#include "CVB/Array.h"
#include "CVB/HashTrait.h"
#include "CVB/Table.h"

#include <cstdint>

namespace CVB {

template <class T, class HashFunc = HashTrait<T>, class EqualsFunc = EqualsTrait<T>>
class Set {
public:
    Set() = default;
    /// Copy and move the members.
    ///@{
    Set(const Set&) = default;
    Set(Set&&) noexcept = default;
    Set& operator=(const Set&) = default;
    Set& operator=(Set&&) noexcept = default;
    ///@}
    virtual ~Set() = default;

    /// Whether member is in the set.
    bool contains(const T& member) const { return memberTable.containsKey(member); }
    /// True when member was not present before.
    bool insert(const T& member) {
        bool created;
        memberTable.getCreateEntry(member, created).value = true;
        return created;
    }
    /// True when member was present.
    bool remove(const T& member) { return memberTable.remove(member); }
    /// Clears members without shrinking it, then appends every member in iteration order.
    template <std::size_t MIN>
    void getMembers(Array<T, MIN>& members) const {
        memberTable.getKeys(members);
    }
    /// Removes every member.
    void clear() { memberTable.clear(); }
    /// The number of members.
    std::uint64_t size() const { return memberTable.size(); }

private:
    Table<T, bool, HashFunc, EqualsFunc> memberTable;
};

}  // namespace CVB
