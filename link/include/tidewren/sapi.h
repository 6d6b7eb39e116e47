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

/* The version of this interface, the same as the library's release. */
#define SAPI_VERSION_MAJOR 1
#define SAPI_VERSION_MINOR 1
#define SAPI_VERSION_PATCH 3
#define SAPI_VERSION "1.1.3"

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

/* ---- The dive computer and its interface --------------------------------- */

/* The memory address of the model code, and the codes of the two models. */
#define SAPI_MODEL_ADDRESS 0x24
#define SAPI_MODEL_VYPER 0x0A
#define SAPI_MODEL_GEKKO 0x0D
/* The most bytes one memory read or write moves. */
#define SAPI_MAX_TRANSFER 32
/* The start addresses a memory read or write may have without extended
 * address access. */
#define SAPI_WINDOW_FIRST 30
#define SAPI_WINDOW_LAST 112
/* The communication delay's range and the link's delay at start; the pause
 * after each packet is delay x 5 + 30 ms. */
#define SAPI_DELAY_MIN 1
#define SAPI_DELAY_MAX 12
#define SAPI_DELAY_DEFAULT 6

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

/* What came back to one probe for the interface: */
#define SAPI_PROBE_ANSWERED 0     /* a whole answer with a good checksum */
#define SAPI_PROBE_NO_BYTE 1      /* no byte at all */
#define SAPI_PROBE_INCOMPLETE 2   /* some bytes, then none before the reply's timeout */
#define SAPI_PROBE_BAD_CHECKSUM 3 /* a whole answer with a wrong checksum */
#define SAPI_PROBE_LINE_FAILED 4  /* the probe could not be sent or its answer not read */
/* Receives one of the SAPI_PROBE_ values after every probe for the interface
 * (each attempt of sAPI_OpenCommPort, and sAPI_InterfacePresent), before the
 * pause that follows a failed one. */
typedef void(SAPI_CALL *sAPI_ProbeRoutine)(int32_t outcome);

SAPI_EXPORT sAPI_ProbeRoutine SAPI_CALL sAPI_SetProbeCallbackRoutine(sAPI_ProbeRoutine routine);

/* ---- Error state -------------------------------------------------------- */

/* The error codes, each named after its message (sAPI_GetErrorMessage). */
#define SAPI_ERROR_NONE 0                          /* "" */
#define SAPI_ERROR_SYSTEM 1                        /* "Unknown or System Error" */
#define SAPI_ERROR_CRITICAL 2                      /* "Critical Error - Terminating Program" */
#define SAPI_ERROR_CANT_GET_MEMORY 3               /* "Can't Get Memory" */
#define SAPI_ERROR_BUFFER_OVERRUN 4                /* "Buffer Overrun" */
#define SAPI_ERROR_BAD_WRITE_PARAMETER 5           /* "Bad Write Parameter" */
#define SAPI_ERROR_BAD_READ_PARAMETER 6            /* "Bad Read Parameter" */
#define SAPI_ERROR_CHECKSUM 7                      /* "Checksum Error" */
#define SAPI_ERROR_DATA_MISMATCH 8                 /* "Data did not match expected values" */
#define SAPI_ERROR_CANT_SET_MODEL 9                /* "Can't Set Model" */
#define SAPI_ERROR_EXPECTED_METRIC_OR_IMPERIAL 10  /* "Expected Metric or Imperial" */
#define SAPI_ERROR_CANT_OPEN_PORT 11               /* "Can't Open Com Port" */
#define SAPI_ERROR_BAD_COMMAND_ECHO 12             /* "Bad Command Echo" */
#define SAPI_ERROR_WRITE 13                        /* "Error on Write" */
#define SAPI_ERROR_READ 14                         /* "Error on Read" */
#define SAPI_ERROR_INVALID_SAMPLE_RATE 15          /* "Invalid Sample Rate" */
#define SAPI_ERROR_INTERFACE_NOT_DETECTED 16       /* "The Interface was Not Detected" */
#define SAPI_ERROR_DEVICE_TIMED_OUT 17             /* "Device Timed Out" */
#define SAPI_ERROR_STACK_UNDERFLOW 18              /* "Stack Underflow" */
#define SAPI_ERROR_STACK_OVERFLOW 19               /* "Stack Overflow" */

/* Current error code: SAPI_ERROR_NONE, or one of the link's own codes above. */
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


/* ---- Port connection ---------------------------------------------------- */

/* Port names are passed to the operating system unchanged ("/dev/ttyUSB0"), but on
   Windows a name not beginning with \\ gets the device prefix \\.\ ("COM12" opens
   as \\.\COM12), so that ports above COM9 open too. */

/* Opens and sets up the port without looking for the interface: 1 or 0. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_InitalizeCommPort(const char *portName);
/* Stores the delay, closes a port still open, opens the named one and probes
 * up to four times for the interface. Returns `delay` on success, 0 on failure. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_OpenCommPort(const char *portName, int32_t delay);
/* -1 when no port is held; otherwise the close's result (non-zero on success). */
SAPI_EXPORT int32_t SAPI_CALL sAPI_CloseCommPort(void);
/* 0 when no port is open; otherwise closes it and returns sAPI_OpenCommPort's result. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_ChangeCommPort(const char *portName, int32_t delay);
/* 1 while a port is open (or lost during an exchange), else 0. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_CommPortStatus(void);
/* 0 asks only; other values are clamped into SAPI_DELAY_MIN..SAPI_DELAY_MAX
 * (1..12) and stored. Returns the delay in force. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_SetCommDelay(int32_t delay);
/* 1 when the interface answers the probe, else 0. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_InterfacePresent(void);
/* The byte at SAPI_MODEL_ADDRESS (the model code) as the latest answered
 * probe read it: a whole reply with a good checksum that echoes the probe.
 * -1 when the port is not open, when no probe since the open was answered so,
 * or when a write to that address has been started since: the probe is a read
 * of that byte, so a caller that needs the model code after opening the port
 * need not read it again. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_ProbedModelCode(void);
/* A non-zero flag asks the exchange in progress to stop at its next wait:
 * while the request stands, every read fails at once with "Error on Read",
 * every write with "Error on Write" (the system code is the one for an
 * interrupted call) and the link's pauses end early. 0 withdraws it. Safe to
 * call from a signal handler, so that a program can end an operation and
 * then close the port in good order (which puts its settings back).
 * Returns the flag. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_SetStopRequest(int32_t flag);

/* ---- Memory read and write ---------------------------------------------- */

/* Addresses: only the low 16 bits count. Counts: 1 to SAPI_MAX_TRANSFER (32).
 * Without extended address access, start addresses SAPI_WINDOW_FIRST to
 * SAPI_WINDOW_LAST (30 to 112) only. Reads return 0 on failure, told apart
 * from a stored 0 by sAPI_Error(). */
SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Byte(int32_t address);
SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Word(int32_t address);
SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Memory(int32_t address, uint8_t *destination, int32_t count);
SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Byte(int32_t address, int32_t value);
SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Word(int32_t address, int32_t value);
SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Memory(int32_t address, const uint8_t *source, int32_t count);
SAPI_EXPORT int32_t SAPI_CALL sAPI_SetExtendedAddressAccess(int32_t flag);
/* 1 when the latest memory write sent its write command whole, else 0: from
 * then on the dive computer may hold the new bytes, even when the write then
 * failed (no reply, a bad reply, another count, a stop request). */
SAPI_EXPORT int32_t SAPI_CALL sAPI_WriteCommandSent(void);
/* The bytes the line brought beside the latest reply: those already waiting
 * when its command had left (before any answer could come) plus those
 * waiting now, after it. A reply read on a clean line gives 0; anything more
 * means the bytes taken as the reply may be another's (a late or unrequested
 * answer). Only looks: nothing is read or discarded. -1 when no port is open
 * or the system cannot tell. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_BytesBesideReply(void);

/* ---- Records that cross the boundary ------------------------------------ */

/* One downloaded dive; a node of a singly linked list, in the order the
 * computer sent the dives. Allocated by the library, released only through
 * sAPI_FreeDiveData. With 4-byte pointers the offsets are 0, 4, 8, 12, 26, 30
 * (32 bytes); with wider pointers the fields keep their order and widths.
 * The library gives the bytes no meaning; it only separates them. */
typedef struct DiveRecord {
  struct DiveRecord *Next; /* null in the last record */
  uint8_t *Profile;        /* the profile bytes, a separate allocation; in a
                              record of the list never null */
  int32_t ProfileLength;   /* bytes of Profile that hold the profile */
  uint8_t Header[14];      /* the dive's last 14 bytes, the last one first */
  uint8_t Trailer[4];      /* the 4 bytes before the profile's end marker, the later first */
  uint8_t Unused[2];       /* no meaning; zero */
} DiveRecord;

/* The caller's copy of dive computer memory 0 to 112, with the dive list.
 * With a 4-byte DiveList memory address a sits at offset a + 6 up to 82,
 * a + 7 from 83 to 91 and a + 8 from 92 to 112 (121 bytes used); with a wider
 * pointer every offset after DiveList moves by the difference. The seven
 * words are held least significant byte first; every other byte as the
 * computer holds it. The library never reads or writes the two padding
 * bytes, nor anything past memory 112. A record that was never passed to the
 * library must have DiveList null. */
typedef struct ComputerData {
  DiveRecord *DiveList;
  uint16_t DiveCount;
  uint8_t Memory0To29[30];
  uint16_t Word30;
  uint16_t Word32;
  uint16_t Word34;
  uint8_t ModelCode; /* memory 0x24 */
  uint8_t Memory37To43[7];
  uint8_t Memory44To75[32];
  uint8_t Memory76To82[7];
  uint8_t Padding89; /* never read or written by the library */
  uint8_t Memory83To91[9];
  uint8_t Padding99; /* never read or written by the library */
  uint16_t Word92;
  uint16_t Word94;
  uint8_t Memory96To101[6];
  uint16_t Word102;
  uint16_t Word104;
  uint8_t Memory106To111[6];
  uint8_t Memory112;
} ComputerData;

/* ---- Dive download ------------------------------------------------------- */

/* Appends every dive the computer holds to data->DiveList: 1 when the
 * computer reported the end of its dives, 0 on failure. */
SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadDives(ComputerData *data);
/* Releases data->DiveList; DiveList becomes null and DiveCount 0. */
SAPI_EXPORT void SAPI_CALL sAPI_FreeDiveData(ComputerData *data);

/* ---- Computer data --------------------------------------------------------- */

SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerData(ComputerData *data);
SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerDataNoProfile(ComputerData *data);
SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerDataEX(ComputerData *data);
SAPI_EXPORT int32_t SAPI_CALL sAPI_UploadComputerData(ComputerData *data);
SAPI_EXPORT int32_t SAPI_CALL sAPI_UploadComputerDataEX(ComputerData *data);
SAPI_EXPORT int32_t SAPI_CALL sAPI_SetExcludeProfileData(int32_t flag);

/* ---- Conversions ------------------------------------------------------------ */

/* Sample rate of an index 0..3 (10, 20, 30, 60); only the low 8 bits count;
 * 0 for any other index. */
SAPI_EXPORT uint8_t SAPI_CALL sAPI_GetSampleRate(int32_t index);
/* Index of a sample rate; an unknown rate gives 3 and SAPI_ERROR_INVALID_SAMPLE_RATE. */
SAPI_EXPORT uint8_t SAPI_CALL sAPI_EnumerateSampleRate(int32_t rate);
/* Selector 0: packed / 3; selector 1: packed % 3; 255 for an unknown selector or model. */
SAPI_EXPORT uint8_t SAPI_CALL sAPI_ConvertPersonalSettings(int32_t selector, int32_t packed, int32_t model);

#ifdef __cplusplus
}
#endif

#endif /* TIDEWREN_SAPI_H */
