#include "platform/win32/Win32Wmi.h"

#include <oleauto.h>

#include <cstring>

namespace platform {

namespace {

// Copies the elements of a one-dimensional byte array (the count of its first
// dimension, read from the array's data).
void CopyByteArray(SAFEARRAY* array, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (array == nullptr || ::SafeArrayGetDim(array) < 1) {
        return;
    }
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(::SafeArrayGetUBound(array, 1, &upper)) || upper < lower) {
        return;
    }
    const size_t count = static_cast<size_t>(static_cast<int64_t>(upper) - lower + 1);
    // The copy is allocated before the array is locked: a failed allocation
    // must not leave the array locked, or VariantClear could not free it.
    std::vector<uint8_t> copy(count);
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(array, &data))) {
        return;
    }
    std::memcpy(copy.data(), data, count);
    ::SafeArrayUnaccessData(array);
    bytes.swap(copy);
}

} // namespace

void ToOsVariant(const VARIANT& in, Variant& out) {
    out = Variant();
    out.vt = V_VT(&in);
    static_assert(sizeof(V_I8(&in)) == sizeof(out.bits));
    std::memcpy(&out.bits, &V_I8(&in), sizeof(out.bits));
    if (V_VT(&in) == ::VT_BSTR) {
        const BSTR text = V_BSTR(&in);
        out.textIsNull = text == nullptr;
        if (text != nullptr) {
            out.text.assign(text, ::SysStringLen(text));
        }
    } else if (V_VT(&in) == (::VT_ARRAY | ::VT_UI1)) {
        CopyByteArray(V_ARRAY(&in), out.bytes);
    }
}

Win32WmiClassObject::~Win32WmiClassObject() {
    m_object->Release();
}

bool Win32WmiClassObject::Get(const std::wstring& property, Variant& value) {
    VARIANT v;
    ::VariantInit(&v);
    const HRESULT hr = m_object->Get(property.c_str(), 0, &v, nullptr, nullptr);
    if (FAILED(hr)) {
        value = Variant();
        ::VariantClear(&v);
        return false;
    }
    try {
        ToOsVariant(v, value);
    } catch (...) {
        ::VariantClear(&v);
        throw;
    }
    ::VariantClear(&v);
    return true;
}

} // namespace platform
