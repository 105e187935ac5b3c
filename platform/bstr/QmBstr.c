/* BSTR strings: a 32-bit byte length, then the 16-bit code units, then a
 * 16-bit NUL. The BSTR points at the first code unit. */
#include "QmBstr.h"

#include <stdlib.h>
#include <string.h>

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
    if (length > (UINT32_MAX - sizeof(uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
        return NULL;
    }
    const size_t bytes = (size_t)length * sizeof(OLECHAR);
    unsigned char* block = (unsigned char*)malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR));
    if (block == NULL) {
        return NULL;
    }
    const uint32_t byteLength = (uint32_t)bytes;
    memcpy(block, &byteLength, sizeof byteLength);
    BSTR result = (BSTR)(block + sizeof(uint32_t));
    if (text != NULL) {
        memcpy(result, text, bytes);
    } else {
        memset(result, 0, bytes);
    }
    result[length] = 0;
    return result;
}

void SysFreeString(BSTR text) {
    if (text != NULL) {
        free((unsigned char*)text - sizeof(uint32_t));
    }
}

uint32_t SysStringLen(BSTR text) {
    if (text == NULL) {
        return 0;
    }
    uint32_t byteLength;
    memcpy(&byteLength, (unsigned char*)text - sizeof(uint32_t), sizeof byteLength);
    return byteLength / (uint32_t)sizeof(OLECHAR);
}
