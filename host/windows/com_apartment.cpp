#include "com_apartment.h"

#include <windows.h>

#include <objbase.h>

namespace tarvik::host::windows {

ComApartment::ComApartment()
{
    // S_FALSE (already initialised on this thread) also needs its matching uninitialise.
    m_initialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    if (m_initialised)
        ::CoUninitialize();
}

} // namespace tarvik::host::windows
