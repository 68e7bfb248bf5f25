// The library's one export: the factory that hands out component objects.
#include <new>

#include "component/CPimXml.h"
#include "platform/Build.h"
#include "platform/TZLog.h"

namespace {

// The logging library formats, and so allocates: on the way out of a failure nothing it throws may
// reach the host.
template <typename... Args>
void LogFailure(const ZChar* format, Args... args) noexcept {
    try {
        TZ_Log(format, args...);
    } catch (...) {
    }
}

}  // namespace

extern "C" ZEB_EXPORT HRESULT ZEB_STDCALL CreateZEBXml(IZEBXml** object) {
    if (object == nullptr) return E_POINTER;
    zeb::CPimXml* instance = nullptr;
    try {
        instance = new zeb::CPimXml;
    } catch (const std::bad_alloc&) {
        LogFailure(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! Out Of Memory!"));
        return E_OUTOFMEMORY;
    }
    instance->AddRef();
    const HRESULT result = instance->QueryInterface(IID_IZEBXml, reinterpret_cast<void**>(object));
    if (FAILED(result))
        LogFailure(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! ReturnValue: %d !"), result);
    instance->Release();
    return result;
}
