// Slots that load and save document files.
#include "component/CPimXml.h"

namespace zeb {

// Not yet wired to the file layer: both answer false.
bool ZEB_STDCALL CPimXml::LoadFromFile(const ZChar*) {
    return false;
}
bool ZEB_STDCALL CPimXml::SaveToFile(const ZChar*) {
    return false;
}

}  // namespace zeb
