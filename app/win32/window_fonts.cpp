/*
 * Builds both fonts from one description, which starts as the system's message font and takes the
 * designed family if that is installed. The object owns the font handles, so it must outlive their
 * use by the controls.
 */
#include "app/win32/window_fonts.h"

#include <cwchar>

#include "app/core/window_design.h"
#include "app/win32/dpi.h"
#include "app/win32/wide_text.h"

namespace tidewren::app::win32 {

namespace {

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero stops the enumeration, as one match is enough.
  return 0;
}

bool FamilyInstalled(const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // Copying one character less than the array holds keeps the zeroed last one as terminator.
  wcsncpy(wanted.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

LOGFONTW DesignedFont(int dpi) {
  static const std::wstring family = Wide(kWindowFontFamily);
  // Looked up once per process, so a family installed later is not noticed.
  static const bool installed = FamilyInstalled(family);
  LOGFONTW font = MessageFont(dpi);
  if (installed) {
    wcsncpy(font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    font.lfCharSet = DEFAULT_CHARSET;
  }
  font.lfHeight = -Scaled(kWindowFontPixels, dpi);  // negative: the characters' height, as the design means
  // Zero lets the system choose the width that suits the height.
  font.lfWidth = 0;
  font.lfWeight = FW_NORMAL;
  font.lfItalic = FALSE;
  return font;
}

}  // namespace

WindowFonts::WindowFonts(int dpi) {
  LOGFONTW font = DesignedFont(dpi);
  normal_ = CreateFontIndirectW(&font);
  // Only height and weight change; the family carries over.
  font.lfHeight = -Scaled(kExecuteFontPixels, dpi);
  font.lfWeight = FW_BOLD;
  execute_ = CreateFontIndirectW(&font);
}

WindowFonts::~WindowFonts() {
  if (normal_ != nullptr) DeleteObject(normal_);
  if (execute_ != nullptr) DeleteObject(execute_);
}

}  // namespace tidewren::app::win32
