// A host of ZEBXml: creates the object, loads a document from text, prints two values and releases it.
#include <cstdio>

#include "component/IZEBXml.h"

// Returned text belongs to the object; this prints its ASCII units, where a real host converts UTF-16.
static void Print(const char* label, const ZChar* text) {
    std::printf("%s: ", label);
    for (; *text; ++text)
        std::putchar(*text < 0x80 ? static_cast<char>(*text) : '?');
    std::printf("\n");
}

int main() {
    IZEBXml* xml = nullptr;
    if (CreateZEBXml(&xml) != S_OK) return 1;
    bool ok = xml->SetXmlText(ZEB_T("<project><title>Host example</title><clip start=\"42\"/></project>"));
    ok = ok && xml->LocateFirst(ZEB_T("project")) && xml->StepInto();
    Print("title", xml->GetFirstValue(ZEB_T("title")));
    ok = ok && xml->LocateFirst(ZEB_T("clip"));
    Print("clip start", xml->GetAttributeText(ZEB_T("start")));
    xml->Release();
    return ok ? 0 : 1;
}
