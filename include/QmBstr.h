/* Quenmar BSTR strings for hosts without OLE Automation.
 *
 * A BSTR points at 16-bit code units; the 32-bit byte length stands in the
 * four bytes before the text and a 16-bit NUL follows it, as on Windows. The
 * functions live in libqmbstr, which the library and its hosts both link. */
#ifndef QUENMAR_QMBSTR_H
#define QUENMAR_QMBSTR_H

#include <stdint.h>

#if defined(QUENMAR_BUILDING_BSTR)
#define QMBSTR_API __attribute__((visibility("default")))
#else
#define QMBSTR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t OLECHAR;
typedef OLECHAR* BSTR;

/* A new BSTR of `length` code units copied from `text` (or left zero when
 * `text` is null); null when memory runs out. */
QMBSTR_API BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
/* Frees a BSTR from SysAllocStringLen; null is accepted. */
QMBSTR_API void SysFreeString(BSTR text);
/* Number of code units, 0 for null. */
QMBSTR_API uint32_t SysStringLen(BSTR text);

#ifdef __cplusplus
}
#endif

#endif
