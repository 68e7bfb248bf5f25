// The COM vocabulary the interface is written in: HRESULT, GUID/IID, IUnknown, the calling convention,
// and the text unit. On Windows the SDK's own types are used; elsewhere this header defines them with
// the Windows widths (HRESULT and counts are 32-bit, not long).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32

#include <unknwn.h>
#define ZEB_STDCALL __stdcall
typedef wchar_t ZChar;  // UTF-16 on Windows
#define ZEB_T(s) L##s

#else

#define ZEB_STDCALL

typedef int32_t HRESULT;
typedef uint32_t ULONG;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;

// Identifiers compare as 16 bytes, as the platform does.
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(const GUID& a, const GUID& b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !IsEqualGUID(a, b);
}

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Exactly the three operations and no destructor or data, so that slot N is vtable entry N.
struct IUnknown {
    virtual HRESULT ZEB_STDCALL QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG ZEB_STDCALL AddRef() = 0;
    virtual ULONG ZEB_STDCALL Release() = 0;
};

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

typedef char16_t ZChar;  // UTF-16 code unit; wchar_t is 32-bit here
#define ZEB_T(s) u##s

#endif

typedef std::basic_string<ZChar> ZString;
typedef std::basic_string_view<ZChar> ZStringView;
