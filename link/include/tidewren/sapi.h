/*
 * Tidewren device link: the public C interface.
 *
 * Plain functions over one process-wide link state. Every function reports
 * failure by its result and the error state (sAPI_Error, sAPI_GetErrorMessage,
 * sAPI_ExtendedError); nothing is thrown across this boundary. The link is
 * used from one thread at a time.
 */
#ifndef TIDEWREN_SAPI_H
#define TIDEWREN_SAPI_H

#include <stdint.h>

#if defined(_WIN32)
#define SAPI_CALL __stdcall
#if defined(TIDEWREN_LINK_BUILD)
#define SAPI_EXPORT __declspec(dllexport)
#else
#define SAPI_EXPORT
#endif
#else
#define SAPI_CALL
#define SAPI_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Callbacks ---------------------------------------------------------- */

/* Receives a progress value from 0 to 100. */
typedef void(SAPI_CALL *sAPI_ProgressRoutine)(int32_t percent);
/* Receives 1 when the link to the dive computer came up, 0 when it went down. */
typedef void(SAPI_CALL *sAPI_ActionRoutine)(int32_t up);
/* Receives the address of a location holding the address of a NUL-terminated
 * status text. The location lives only for the call; the text stays valid. */
typedef void(SAPI_CALL *sAPI_StatusRoutine)(const char *const *text);

SAPI_EXPORT sAPI_ProgressRoutine SAPI_CALL sAPI_SetProgressCallbackRoutine(sAPI_ProgressRoutine routine);
SAPI_EXPORT sAPI_ActionRoutine SAPI_CALL sAPI_SetActionCallbackRoutine(sAPI_ActionRoutine routine);
SAPI_EXPORT sAPI_StatusRoutine SAPI_CALL sAPI_SetStatusCallbackRoutine(sAPI_StatusRoutine routine);

/* ---- Error state -------------------------------------------------------- */

/* Current error code: 0 none, 1 to 19 the link's own codes. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_Error(void);
/* Operating system error code saved at the latest system failure. */
SAPI_EXPORT uint32_t SAPI_CALL sAPI_ExtendedError(void);
/* Clears both; returns 0. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_ClearError(void);
/* Stores the code, a signed 8-bit value (only the low 8 bits of the argument
 * count), widened with its sign, and returns the stored value. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_ThrowError(int32_t code);
/* Writes the address of the current code's message to *text (never to be
 * changed or freed by the caller) and returns the current code. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_GetErrorMessage(const char **text);

#ifdef __cplusplus
}
#endif

#endif /* TIDEWREN_SAPI_H */
