/*
 * libtidewren.dll as a program in another language uses it: no import
 * library and no declarations of the functions, only LoadLibrary with the
 * DLL's name and GetProcAddress with each function's plain name, and calls
 * through pointers in the stdcall convention. Also reads the DLL's version
 * resource. The header supplies the
 * records and error codes; sapi_names.h, made from the header when
 * configuring, lists every function it declares.
 *
 * Usage: tidewren_dll_by_name [PORT MODEL DIVES]
 * Without arguments: every function is looked up, the error functions, the
 * conversions and a failed open are checked. With a port where an emulated
 * dive computer answers: also an exchange, with MODEL (hexadecimal) expected
 * at 0x24 and DIVES (decimal) logged dives. Exits 0 when every check held.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sapi_names.h"
#include "tidewren/sapi.h"

typedef int32_t(__stdcall *NoArgument)(void);
typedef uint32_t(__stdcall *NoArgumentUnsigned)(void);
typedef int32_t(__stdcall *OneNumber)(int32_t);
typedef uint8_t(__stdcall *OneNumberByte)(int32_t);
typedef int32_t(__stdcall *MessageOf)(const char **);
typedef int32_t(__stdcall *PortAndDelay)(const char *, int32_t);
typedef int32_t(__stdcall *OnRecord)(ComputerData *);
typedef void(__stdcall *FreeRecord)(ComputerData *);
typedef sAPI_StatusRoutine(__stdcall *SetStatus)(sAPI_StatusRoutine);

static HMODULE g_library;
static int g_failures;

static void Check(int held, const char *what) {
  if (!held) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++g_failures;
  }
}

/* GetProcAddress's generic pointer, through void (*)(void), which converts to any function type. */
static void (*Lookup(const char *name))(void) { return (void (*)(void))GetProcAddress(g_library, name); }

#define FUNCTION(type, name) ((type)Lookup(#name))

static int g_opened;
static void __stdcall OnStatus(const char *const *text) {
  if (text != NULL && *text != NULL && strcmp(*text, "Comm Opened Successfully!") == 0) g_opened = 1;
}

/* The DLL's version resource: a DLL's file type and the program's version data. */
static void CheckVersionResource(void) {
  char path[MAX_PATH];
  DWORD ignored = 0;
  DWORD size;
  char *data;
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT length = 0;
  const char *fields[][2] = {{"CompanyName", TIDEWREN_COMPANY_NAME},
                             {"FileVersion", TIDEWREN_FILE_VERSION},
                             {"ProductName", TIDEWREN_PRODUCT_NAME},
                             {"ProductVersion", TIDEWREN_PRODUCT_VERSION}};
  size_t i;
  if (GetModuleFileNameA(g_library, path, sizeof path) == 0 || (size = GetFileVersionInfoSizeA(path, &ignored)) == 0) {
    Check(0, "the DLL has a version resource");
    return;
  }
  data = malloc(size);
  if (data == NULL || !GetFileVersionInfoA(path, 0, size, data)) {
    Check(0, "the DLL's version resource can be read");
    free(data);
    return;
  }
  Check(VerQueryValueA(data, "\\", (void **)&fixed, &length) && fixed != NULL && fixed->dwFileType == VFT_DLL,
        "the version resource names a DLL");
  for (i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    char query[96];
    char *value = NULL;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904E4\\%s", fields[i][0]);
    if (!VerQueryValueA(data, query, (void **)&value, &length) || value == NULL || strcmp(value, fields[i][1]) != 0) {
      fprintf(stderr, "FAILED: version resource %s: '%s', not '%s'\n", fields[i][0], value ? value : "", fields[i][1]);
      ++g_failures;
    }
  }
  free(data);
}

static int LookUpEveryFunction(void) {
  size_t i;
  int missing = 0;
  for (i = 0; i < sizeof kSapiFunctionNames / sizeof kSapiFunctionNames[0]; ++i) {
    if (GetProcAddress(g_library, kSapiFunctionNames[i]) == NULL) {
      fprintf(stderr, "FAILED: GetProcAddress(\"%s\"): error %lu\n", kSapiFunctionNames[i], GetLastError());
      ++missing;
    }
  }
  printf("%u functions looked up by their plain names, %d missing\n", (unsigned)i, missing);
  return missing == 0;
}

static void CheckErrorFunctions(void) {
  const char *text = NULL;
  Check(FUNCTION(NoArgument, sAPI_ClearError)() == 0, "sAPI_ClearError returns 0");
  Check(FUNCTION(NoArgument, sAPI_Error)() == SAPI_ERROR_NONE, "no error after sAPI_ClearError");
  Check(FUNCTION(MessageOf, sAPI_GetErrorMessage)(&text) == 0 && text != NULL && text[0] == '\0',
        "code 0 has the empty message");
  Check(FUNCTION(OneNumber, sAPI_ThrowError)(SAPI_ERROR_CHECKSUM) == SAPI_ERROR_CHECKSUM,
        "sAPI_ThrowError returns the code it stored");
  Check(FUNCTION(NoArgument, sAPI_Error)() == SAPI_ERROR_CHECKSUM, "sAPI_Error gives the thrown code");
  text = NULL;
  Check(FUNCTION(MessageOf, sAPI_GetErrorMessage)(&text) == SAPI_ERROR_CHECKSUM && text != NULL &&
            strcmp(text, "Checksum Error") == 0,
        "sAPI_GetErrorMessage gives \"Checksum Error\" for SAPI_ERROR_CHECKSUM");
  Check(FUNCTION(OneNumber, sAPI_ThrowError)(0x1FF) == -1, "only the low 8 bits count, widened with their sign");
  Check(FUNCTION(NoArgument, sAPI_ClearError)() == 0 && FUNCTION(NoArgumentUnsigned, sAPI_ExtendedError)() == 0,
        "sAPI_ClearError clears the system code too");
}

static void CheckConversions(void) {
  Check(FUNCTION(OneNumberByte, sAPI_GetSampleRate)(2) == 30, "sample rate of index 2 is 30");
  Check(FUNCTION(OneNumberByte, sAPI_EnumerateSampleRate)(60) == 3, "rate 60 has index 3");
}

/* A port that does not exist: SAPI_ERROR_CANT_OPEN_PORT with the system's "not found". */
static void CheckFailedOpen(void) {
  Check(FUNCTION(PortAndDelay, sAPI_OpenCommPort)("COM199", 6) == 0, "opening COM199 fails");
  Check(FUNCTION(NoArgument, sAPI_Error)() == SAPI_ERROR_CANT_OPEN_PORT, "SAPI_ERROR_CANT_OPEN_PORT after a failed open");
  Check(FUNCTION(NoArgumentUnsigned, sAPI_ExtendedError)() == ERROR_FILE_NOT_FOUND,
        "the system code of the failed open is ERROR_FILE_NOT_FOUND");
  Check(FUNCTION(NoArgument, sAPI_CommPortStatus)() == 0, "no port open after a failed open");
}

static void CheckExchange(const char *port, int model, int dives) {
  ComputerData data;
  int listed = 0;
  const DiveRecord *dive;
  memset(&data, 0, sizeof data);
  Check(FUNCTION(SetStatus, sAPI_SetStatusCallbackRoutine)(OnStatus) == OnStatus,
        "the status routine's setter returns the routine it was given");
  Check(FUNCTION(PortAndDelay, sAPI_OpenCommPort)(port, 6) == 6, "sAPI_OpenCommPort returns its delay");
  Check(g_opened, "the status routine heard \"Comm Opened Successfully!\"");
  Check(FUNCTION(NoArgument, sAPI_CommPortStatus)() == 1, "the port is open");
  Check(FUNCTION(OneNumber, sAPI_Read_Byte)(0x24) == model, "sAPI_Read_Byte(0x24) gives the model code");
  Check(FUNCTION(OnRecord, sAPI_DownloadComputerData)(&data) == 1, "sAPI_DownloadComputerData succeeds");
  Check(data.ModelCode == model, "the record holds the model code at memory 0x24");
  Check(FUNCTION(OnRecord, sAPI_DownloadDives)(&data) == 1, "sAPI_DownloadDives succeeds");
  for (dive = data.DiveList; dive != NULL; dive = dive->Next) {
    ++listed;
    Check(dive->Profile != NULL && dive->ProfileLength > 0, "every dive has its profile");
  }
  Check(data.DiveCount == dives && listed == dives, "the dive list holds every logged dive");
  FUNCTION(FreeRecord, sAPI_FreeDiveData)(&data);
  Check(data.DiveList == NULL && data.DiveCount == 0, "sAPI_FreeDiveData empties the list");
  Check(FUNCTION(NoArgument, sAPI_CloseCommPort)() != 0, "sAPI_CloseCommPort succeeds");
  FUNCTION(SetStatus, sAPI_SetStatusCallbackRoutine)(NULL);
  printf("exchange on %s: model 0x%02X, %d dives\n", port, model, listed);
}

int main(int argc, char **argv) {
  g_library = LoadLibraryA("libtidewren.dll");
  if (g_library == NULL) {
    fprintf(stderr, "FAILED: LoadLibrary(\"libtidewren.dll\"): error %lu\n", GetLastError());
    return 1;
  }
  if (!LookUpEveryFunction()) return 1;
  CheckVersionResource();
  CheckErrorFunctions();
  CheckConversions();
  CheckFailedOpen();
  if (argc == 4) CheckExchange(argv[1], (int)strtol(argv[2], NULL, 16), atoi(argv[3]));
  FreeLibrary(g_library);
  if (g_failures != 0) {
    fprintf(stderr, "%d checks failed\n", g_failures);
    return 1;
  }
  printf("every check held\n");
  return 0;
}
