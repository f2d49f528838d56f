/// \class CVB::ReferenceCountedObject
/// Base of objects held by shared pointers; such an object can hand out a shared pointer
/// to itself.
/// \ingroup memory
#pragma once

#include <memory>

namespace CVB {

class ReferenceCountedObject : public std::enable_shared_from_this<ReferenceCountedObject> {
public:
    virtual ~ReferenceCountedObject() = default;

protected:
    ReferenceCountedObject() = default;
    /// Ownership is not copied: a copy starts owned by nobody, an assigned object keeps its owners.
    ///@{
    ReferenceCountedObject(const ReferenceCountedObject&) = default;
    ReferenceCountedObject& operator=(const ReferenceCountedObject&) = default;
    ///@}
};

}  // namespace CVB
