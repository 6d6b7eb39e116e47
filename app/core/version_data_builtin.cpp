// The version data compiled into the program (platforms without version resources).
#include "app/core/version_info.h"
#include "version_strings.h"

namespace tidewren::app {

std::optional<VersionStrings> ProgramVersionStrings() {
  VersionStrings s;
  s[static_cast<int>(VersionField::kCompanyName)] = TIDEWREN_COMPANY_NAME;
  s[static_cast<int>(VersionField::kFileDescription)] = TIDEWREN_FILE_DESCRIPTION;
  s[static_cast<int>(VersionField::kFileVersion)] = TIDEWREN_FILE_VERSION;
  s[static_cast<int>(VersionField::kInternalName)] = TIDEWREN_INTERNAL_NAME;
  s[static_cast<int>(VersionField::kLegalCopyright)] = TIDEWREN_LEGAL_COPYRIGHT;
  s[static_cast<int>(VersionField::kProductName)] = TIDEWREN_PRODUCT_NAME;
  s[static_cast<int>(VersionField::kProductVersion)] = TIDEWREN_PRODUCT_VERSION;
  return s;  // LegalTrademarks, OriginalFilename and Comments stay empty
}

}  // namespace tidewren::app
