/// \class CVB::AnyTableReader
/// How a type reads its fields from a table-form Any: fetch named fields, remember which keys
/// were consumed, and report at the end the first key nobody read, so that misspelled or
/// unsupported fields in data files do not pass silently.
/// \ingroup text
#pragma once

#include "CVB/Any.h"
#include "CVB/Array.h"
#include "CVB/Set.h"

#include <string>

namespace CVB {

class AnyTableReader {
public:
    /// Checks that any is a TABLE named exactly name (ParseError otherwise).
    AnyTableReader(const std::string& name, const Any& any);
    /// Checks only that any is a TABLE.
    explicit AnyTableReader(const Any& any);

    /// Converts entry key with the destination's constructor from Any (the Any conversion for
    /// plain numbers) and marks the key read. A missing key raises KeyNotFound.
    template <class T>
    void get(const std::string& key, T& out) {
        out = T(entry(key));
        m_alreadyRead.insert(key);
    }
    /// The entry must be an ARRAY; out takes its size and every element converted in order.
    template <class T, std::size_t N>
    void get(const std::string& key, Array<T, N>& out) {
        const Any& value = entry(key);
        value.verifyType(Any::ARRAY);
        const int n = value.size();
        out.resize(static_cast<std::uint64_t>(n), true);
        for (int i = 0; i < n; ++i) {
            out[static_cast<std::uint64_t>(i)] = T(value[i]);
        }
        m_alreadyRead.insert(key);
    }

    /// The table holds key (a placeholder does not count) and it has not been read.
    bool containsUnread(const std::string& key) const;
    /// Raises a ParseError at the first unread entry: "Unread Any table key \"<key>\"".
    void verifyDone() const;

private:
    Any m_any;
    // The entry; an absent key becomes a placeholder in this reader's copy only, whose first
    // read raises KeyNotFound.
    const Any& entry(const std::string& key);
    Set<std::string> m_alreadyRead;
};

}  // namespace CVB
