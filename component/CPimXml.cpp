// Construction, destruction and the IUnknown operations of the component object.
#include "component/CPimXml.h"

#include "payload/BlobFile.h"
#include "platform/Interlocked.h"

namespace zeb {

// The constructor and the destructor are defined here, where blobFile_'s deleter sees BlobFile whole.
CPimXml::CPimXml() : document_(new MarkupDocument) {}

// Destruction order: the document, then the blob side file (which writes its index when it was open
// for writing), then the returned string's storage, then the base.
CPimXml::~CPimXml() {
    document_.reset();
    blobFile_.reset();
    ZString().swap(returnedString_);
}

HRESULT ZEB_STDCALL CPimXml::QueryInterface(const IID& iid, void** out) {
    if (out == nullptr) return S_FALSE;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IZEBXml)) {
        AddRef();
        *out = static_cast<IZEBXml*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG ZEB_STDCALL CPimXml::AddRef() {
    return static_cast<ULONG>(AtomicIncrement(&referenceCount_));
}

// Reads nothing of the object after the last decrement: once it reaches 0 another thread cannot hold a
// reference, and the object is gone.
ULONG ZEB_STDCALL CPimXml::Release() {
    const int32_t count = AtomicDecrement(&referenceCount_);
    if (count == 0) delete static_cast<CBaseObject*>(this);
    return static_cast<ULONG>(count);
}

}  // namespace zeb
