// Slots that replace the document text and move the cursor.
#include "component/CPimXml.h"

namespace zeb {

// Slots not yet wired to the engine answer with their failure value.
bool ZEB_STDCALL CPimXml::SetXmlString(const ZString&) {
    return false;
}
bool ZEB_STDCALL CPimXml::SetXmlText(const ZChar*) {
    return false;
}
const ZString& ZEB_STDCALL CPimXml::GetXmlString() {
    return document_->text;
}
bool ZEB_STDCALL CPimXml::LocateFirst(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::LocateNext(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::LocateNth(const ZChar*, int32_t) {
    return false;
}
bool ZEB_STDCALL CPimXml::StepInto() {
    return false;
}
bool ZEB_STDCALL CPimXml::StepOut() {
    return false;
}
void ZEB_STDCALL CPimXml::RewindAll() {}
void ZEB_STDCALL CPimXml::RewindLevel() {}
uint32_t ZEB_STDCALL CPimXml::CountNamed(const ZChar*) {
    return 0;
}
uint32_t ZEB_STDCALL CPimXml::CountChildren() {
    return 0;
}
bool ZEB_STDCALL CPimXml::HasSingleRoot() {
    return false;
}
bool ZEB_STDCALL CPimXml::NewUtf8Document() {
    return false;
}

}  // namespace zeb
