// The version data compiled into the program (platforms without version resources).
#include "app/core/version_info.h"
#include "version_strings.h"

namespace tidewren::app {

std::optional<VersionStrings> ProgramVersionStrings() {
  VersionStrings s;
  s[static_cast<int>(VersionField::CompanyName)] = TIDEWREN_COMPANY_NAME;
  s[static_cast<int>(VersionField::FileDescription)] = TIDEWREN_FILE_DESCRIPTION;
  s[static_cast<int>(VersionField::FileVersion)] = TIDEWREN_FILE_VERSION;
  s[static_cast<int>(VersionField::InternalName)] = TIDEWREN_INTERNAL_NAME;
  s[static_cast<int>(VersionField::LegalCopyright)] = TIDEWREN_LEGAL_COPYRIGHT;
  s[static_cast<int>(VersionField::ProductName)] = TIDEWREN_PRODUCT_NAME;
  s[static_cast<int>(VersionField::ProductVersion)] = TIDEWREN_PRODUCT_VERSION;
  return s;  // LegalTrademarks, OriginalFilename and Comments stay empty
}

}  // namespace tidewren::app
