// Entry point of zebxml.dll (compiled into the Windows DLL only). The library keeps no per-thread
// state, so the loader is told not to call in for thread starts and exits.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
