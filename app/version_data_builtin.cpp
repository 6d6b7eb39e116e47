// The version data compiled into the program (platforms without version resources).
#include "version_info.h"
#include "version_strings.h"

namespace tidewren::app {

std::optional<VersionStrings> ProgramVersionStrings() {
  VersionStrings s;
  s[static_cast<int>(VersionField::CompanyName)] = QStringLiteral(TIDEWREN_COMPANY_NAME);
  s[static_cast<int>(VersionField::FileDescription)] = QStringLiteral(TIDEWREN_FILE_DESCRIPTION);
  s[static_cast<int>(VersionField::FileVersion)] = QStringLiteral(TIDEWREN_FILE_VERSION);
  s[static_cast<int>(VersionField::InternalName)] = QStringLiteral(TIDEWREN_INTERNAL_NAME);
  s[static_cast<int>(VersionField::LegalCopyright)] = QStringLiteral(TIDEWREN_LEGAL_COPYRIGHT);
  s[static_cast<int>(VersionField::ProductName)] = QStringLiteral(TIDEWREN_PRODUCT_NAME);
  s[static_cast<int>(VersionField::ProductVersion)] = QStringLiteral(TIDEWREN_PRODUCT_VERSION);
  return s;  // LegalTrademarks, OriginalFilename and Comments stay empty
}

}  // namespace tidewren::app
