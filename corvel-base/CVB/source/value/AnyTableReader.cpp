#include "CVB/AnyTableReader.h"

#include <utility>

namespace CVB {

AnyTableReader::AnyTableReader(const std::string& name, const Any& any) : m_any(any) {
    any.verifyType(Any::TABLE);
    any.verifyName(name);
}

AnyTableReader::AnyTableReader(const Any& any) : m_any(any) {
    any.verifyType(Any::TABLE);
}

const Any& AnyTableReader::entry(const std::string& key) {
    // A present key is read without the writable lookup, so the shared table is not copied.
    if (m_any.containsKey(key)) {
        return std::as_const(m_any)[key];
    }
    return m_any[key];
}

bool AnyTableReader::containsUnread(const std::string& key) const {
    return m_any.containsKey(key) && !m_alreadyRead.contains(key);
}

void AnyTableReader::verifyDone() const {
    if (m_alreadyRead.size() >= static_cast<std::uint64_t>(m_any.size())) {
        return;
    }
    for (const Any::AnyTable::Entry& entry : m_any.table()) {
        // Placeholders left by reads of missing keys are no entries of the data.
        if (!m_alreadyRead.contains(entry.key) && m_any.containsKey(entry.key)) {
            entry.value.verify(false, "Unread Any table key \"" + entry.key + "\"");
        }
    }
}

}  // namespace CVB
