// Base of the component object: the reference count and the virtual deleting destructor.
#pragma once

#include <cstdint>

namespace zeb {

class CBaseObject {
  public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

  protected:
    volatile int32_t referenceCount_ = 0;  // changed only with atomic increments and decrements
};

}  // namespace zeb
