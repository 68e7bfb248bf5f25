// Slots that store and read binary payloads, and the host's user value.
#include "component/CPimXml.h"

namespace zeb {

// Payload slots not yet wired to the codec and blob file answer false.
bool ZEB_STDCALL CPimXml::GetFirstDataEx(const ZChar*, uint8_t*, uint32_t*) {
    return false;
}
bool ZEB_STDCALL CPimXml::GetNextDataEx(const ZChar*, uint8_t*, uint32_t*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetFirstDataEx(const ZChar*, const uint8_t*, uint32_t) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetNextDataEx(const ZChar*, const uint8_t*, uint32_t) {
    return false;
}
bool ZEB_STDCALL CPimXml::OpenBlobFile(const ZChar*, bool) {
    return false;
}

void ZEB_STDCALL CPimXml::SetUserValue(uint64_t value) {
    userValue_ = value;
}
uint64_t ZEB_STDCALL CPimXml::GetUserValue() {
    return userValue_;
}

}  // namespace zeb
