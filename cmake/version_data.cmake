# The version data of the program files: the window's version resource and
# compiled-in table, and the DLL's version resource. The file version is the
# project's.
set(TIDEWREN_COMPANY_NAME "Varnholt")
set(TIDEWREN_FILE_DESCRIPTION "No DLL needed")
set(TIDEWREN_FILE_VERSION "${PROJECT_VERSION}")
set(TIDEWREN_INTERNAL_NAME "Tidewren")
set(TIDEWREN_LEGAL_COPYRIGHT "Copyright (C) 2006 Varnholt")
set(TIDEWREN_PRODUCT_NAME "Tidewren")
set(TIDEWREN_PRODUCT_VERSION "1.1")
string(REPLACE "." "," TIDEWREN_VERSION_COMMAS "${TIDEWREN_FILE_VERSION}")
