// Slots that read and change the content at the cursor.
#include "component/CPimXml.h"

namespace zeb {

namespace {
ZString Nothing() {
    return ZString();
}
}  // namespace

// Slots not yet wired to the engine answer with their failure value.
bool ZEB_STDCALL CPimXml::AddMarkupAfter(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::AddMarkupBefore(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::DeleteCurrent() {
    return false;
}
const ZChar* ZEB_STDCALL CPimXml::GetFirstValue(const ZChar*) {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetNextValue(const ZChar*) {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetAttributeText(const ZChar*) {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetContentMarkup() {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetElementMarkup() {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetCurrentName() {
    return ReturnText(Nothing);
}
const ZChar* ZEB_STDCALL CPimXml::GetAttributeNameAt(uint32_t) {
    return ReturnText(Nothing);
}
bool ZEB_STDCALL CPimXml::SetFirstValue(const ZChar*, const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetFirstNumber(const ZChar*, int32_t) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetNextValue(const ZChar*, const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetNextNumber(const ZChar*, int32_t) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetContentMarkup(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetAttributeText(const ZChar*, const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetAttributeNumber(const ZChar*, int32_t) {
    return false;
}
const ZChar* ZEB_STDCALL CPimXml::GetResultText() {
    return ReturnText(Nothing);
}

}  // namespace zeb
