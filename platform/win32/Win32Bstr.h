// Win32Bstr: a BSTR copy of a wide text, for the COM calls that take their
// names as BSTRs; freed with SysFreeString when it goes out of scope. Raises
// std::bad_alloc when the string cannot be allocated.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <new>
#include <string>

namespace platform {

class Win32Bstr {
public:
    explicit Win32Bstr(const std::wstring& text)
        : m_text(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
        if (m_text == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Win32Bstr() { ::SysFreeString(m_text); }
    Win32Bstr(const Win32Bstr&) = delete;
    Win32Bstr& operator=(const Win32Bstr&) = delete;

    BSTR Get() const { return m_text; }

private:
    BSTR m_text;
};

} // namespace platform
