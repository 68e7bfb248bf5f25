// The library's one export: the factory that hands out component objects.
#include <new>

#include "component/CPimXml.h"
#include "platform/Build.h"
#include "platform/TZLog.h"

extern "C" ZEB_EXPORT HRESULT ZEB_STDCALL CreateZEBXml(IZEBXml** object) {
    if (object == nullptr) return E_POINTER;
    zeb::CPimXml* instance = nullptr;
    try {
        instance = new zeb::CPimXml;
    } catch (const std::bad_alloc&) {
        TZ_Log(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! Out Of Memory!"));
        return E_OUTOFMEMORY;
    }
    // This reference keeps the object alive during QueryInterface, which adds the caller's own.
    // The Release below then leaves a count of 1, or destroys the object when QueryInterface
    // failed, so nothing leaks on either path.
    instance->AddRef();
    const HRESULT result = instance->QueryInterface(IID_IZEBXml, reinterpret_cast<void**>(object));
    if (FAILED(result)) TZ_Log(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! ReturnValue: %d !"), result);
    instance->Release();
    return result;
}
