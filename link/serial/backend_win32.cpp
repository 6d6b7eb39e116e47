// The serial service on Windows: the communications functions one for one.
// The line settings and timeouts records map field for field onto DCB and
// COMMTIMEOUTS; DSR gating of input is the driver's own (fDsrSensitivity).
#include <windows.h>

#include <string>

#include "link/serial/serial_port.h"
#include "link/serial/stop_request.h"

namespace tidewren::serial {

namespace {

HANDLE AsHandle(Handle port) { return reinterpret_cast<HANDLE>(port); }

// The name in the device namespace: "COM10" and above open only as
// "\\.\COM10", and the prefix does no harm to COM1 to COM9. A name that
// starts with two backslashes (the device namespace, "\\?\", a network
// path) and the empty name go through unchanged.
std::string DeviceName(const char* name) {
  const std::string given = name != nullptr ? name : "";
  if (given.empty() || given.rfind("\\\\", 0) == 0) return given;
  return "\\\\.\\" + given;
}

void ToDcb(const LineSettings& s, DCB& d) {
  d.BaudRate = s.BaudRate;
  d.ByteSize = s.ByteSize;
  d.Parity = s.Parity;
  d.StopBits = s.StopBits;
  d.fBinary = s.fBinary;
  d.fParity = s.fParity;
  d.fOutxCtsFlow = s.fOutxCtsFlow;
  d.fOutxDsrFlow = s.fOutxDsrFlow;
  d.fDtrControl = s.fDtrControl;
  d.fDsrSensitivity = s.fDsrSensitivity;
  d.fTXContinueOnXoff = s.fTXContinueOnXoff;
  d.fOutX = s.fOutX;
  d.fInX = s.fInX;
  d.fErrorChar = s.fErrorChar;
  d.fNull = s.fNull;
  d.fRtsControl = s.fRtsControl;
  d.fAbortOnError = s.fAbortOnError;
}

void FromDcb(const DCB& d, LineSettings& s) {
  s.BaudRate = d.BaudRate;
  s.ByteSize = d.ByteSize;
  s.Parity = d.Parity;
  s.StopBits = d.StopBits;
  s.fBinary = d.fBinary;
  s.fParity = d.fParity;
  s.fOutxCtsFlow = d.fOutxCtsFlow;
  s.fOutxDsrFlow = d.fOutxDsrFlow;
  s.fDtrControl = static_cast<std::uint8_t>(d.fDtrControl);
  s.fDsrSensitivity = d.fDsrSensitivity;
  s.fTXContinueOnXoff = d.fTXContinueOnXoff;
  s.fOutX = d.fOutX;
  s.fInX = d.fInX;
  s.fErrorChar = d.fErrorChar;
  s.fNull = d.fNull;
  s.fRtsControl = static_cast<std::uint8_t>(d.fRtsControl);
  s.fAbortOnError = d.fAbortOnError;
}

class Win32Backend final : public Backend {
 public:
  Handle Open(const char* name) override {
    // No sharing, no overlapped I/O: every call blocks, and its counts are final.
    const std::string device = DeviceName(name);
    HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Failed();
      return kNoPort;
    }
    return reinterpret_cast<Handle>(h);
  }
  bool GetSettings(Handle port, LineSettings& settings) override {
    DCB d{};
    d.DCBlength = sizeof d;
    if (!GetCommState(AsHandle(port), &d)) return Failed();
    // Keep the whole record: fields the link does not name are written back unchanged.
    dcb_ = d;
    FromDcb(d, settings);
    return true;
  }
  bool SetSettings(Handle port, const LineSettings& settings) override {
    DCB d = dcb_;
    d.DCBlength = sizeof d;
    if (d.BaudRate == 0 && !GetCommState(AsHandle(port), &d)) return Failed();
    ToDcb(settings, d);
    if (!SetCommState(AsHandle(port), &d)) return Failed();
    dcb_ = d;
    return true;
  }
  bool GetTimeouts(Handle port, Timeouts& t) override {
    COMMTIMEOUTS c{};
    if (!GetCommTimeouts(AsHandle(port), &c)) return Failed();
    t = {c.ReadIntervalTimeout, c.ReadTotalTimeoutMultiplier, c.ReadTotalTimeoutConstant,
         c.WriteTotalTimeoutMultiplier, c.WriteTotalTimeoutConstant};
    return true;
  }
  bool SetTimeouts(Handle port, const Timeouts& t) override {
    COMMTIMEOUTS c{t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
                   t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
    return SetCommTimeouts(AsHandle(port), &c) ? true : Failed();
  }
  bool SetQueueSizes(Handle port, std::uint32_t input, std::uint32_t output) override {
    return SetupComm(AsHandle(port), input, output) ? true : Failed();
  }
  bool Purge(Handle port) override {
    return PurgeComm(AsHandle(port), PURGE_RXCLEAR | PURGE_TXCLEAR) ? true : Failed();
  }
  bool ClearErrors(Handle port) override {
    DWORD errors = 0;
    return ClearCommError(AsHandle(port), &errors, nullptr) ? true : Failed();
  }
  // The driver's own count; it already drops input that DSR sensitivity
  // discards. Like every ClearCommError, it also clears pending line errors.
  bool InputWaiting(Handle port, std::uint32_t& count) override {
    count = 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(AsHandle(port), &errors, &status)) return Failed();
    count = status.cbInQue;
    return true;
  }
  bool Write(Handle port, const std::uint8_t* bytes, std::uint32_t count,
             std::uint32_t& written) override {
    written = 0;
    // Under a write timeout WriteFile succeeds with the bytes taken so far:
    // write the rest until all are taken, a call fails, or one takes none.
    // `written` is always what was taken, never merely what was asked.
    while (written < count) {
      if (StopRequested()) return Stopped();
      DWORD n = 0;
      const BOOL ok = WriteFile(AsHandle(port), bytes + written, count - written, &n, nullptr);
      written += n;
      if (!ok) return Failed();
      if (n == 0) break;  // no progress: the caller sees the short count
    }
    return true;
  }
  bool Read(Handle port, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) override {
    got = 0;
    if (StopRequested()) return Stopped();
    DWORD n = 0;
    const BOOL ok = ReadFile(AsHandle(port), bytes, count, &n, nullptr);
    got = n;
    return ok ? true : Failed();
  }
  bool Close(Handle port) override {
    dcb_ = DCB{};
    return CloseHandle(AsHandle(port)) ? true : Failed();
  }
  std::uint32_t LastError() const override { return lastError_; }
  // Sleeps on the stop event, so a stop ends the pause at once.
  void Pause(std::int32_t milliseconds) override {
    if (StopRequested()) return;
    WaitForSingleObject(static_cast<HANDLE>(StopWakeEvent()),
                        milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
  }
  std::int64_t NowNs() const override {
    static const std::int64_t perSecond = [] {
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);  // fixed from boot on
      return static_cast<std::int64_t>(frequency.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart / perSecond * 1'000'000'000LL +
           count.QuadPart % perSecond * 1'000'000'000LL / perSecond;
  }

 private:
  bool Failed() {
    lastError_ = GetLastError();
    return false;
  }
  bool Stopped() {
    lastError_ = ERROR_OPERATION_ABORTED;
    return false;
  }
  DCB dcb_{};
  std::uint32_t lastError_ = 0;
};

}  // namespace

Backend& OperatingSystemBackend() {
  static Win32Backend backend;
  return backend;
}

}  // namespace tidewren::serial
