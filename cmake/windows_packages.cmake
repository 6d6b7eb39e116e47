# What a Windows user downloads: a portable zip and an NSIS installer per
# architecture, made by CPack from the install tree (scripts/package-windows.sh).
# Windows builds only: the Linux packages are made by debhelper (debian/).
#
# The install tree, the same in the zip and under Program Files:
#   bin/      tidewren.exe (when the window is built), tidewren-cli.exe,
#             libtidewren.dll: the programs beside the DLL they load, so a
#             double-click starts them
#   include/  tidewren/sapi.h
#   lib/      libtidewren.dll.a (import library), CMake package, pkg-config file
#   README.txt, LICENSE.txt
if(NOT WIN32)
  return()
endif()

# The window is installed wherever its face is defined; this makes sure it is
# in the packages (tidewren_install_program installs a target once).
if(TARGET tidewren_app)
  tidewren_install_program(tidewren_app)
endif()

# README and LICENSE as text files with Windows line ends, for Notepad.
foreach(document README.md LICENSE)
  set(source ${PROJECT_SOURCE_DIR}/${document})
  get_filename_component(stem ${document} NAME_WE)
  set(output ${CMAKE_BINARY_DIR}/windows_documents/${stem}.txt)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${output} DESTINATION .)
  set(tidewren_${stem}_txt ${output})
endforeach()

# The 64-bit installer is a 64-bit program itself: it installs into the
# 64-bit Program Files and writes the 64-bit registry view, as the programs
# it installs read it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tidewren_package_arch win64)
  set(tidewren_installer_target amd64-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(tidewren_package_arch win32)
  set(tidewren_installer_target x86-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()

# The values reach the NSIS script as written here (it has its own ${...}).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP NSIS)
# Without the debug information: it is most of the programs' size.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME Tidewren)
set(CPACK_PACKAGE_VENDOR Varnholt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sets the model code of Vyper-family dive computers over their serial cable")
set(CPACK_PACKAGE_FILE_NAME tidewren-${PROJECT_VERSION}-${tidewren_package_arch})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tidewren)
set(CPACK_RESOURCE_FILE_LICENSE ${tidewren_LICENSE_txt})

# Installer. Not "Tidewren": the uninstaller deletes the key
# Software\<vendor>\<this key> of the install's registry root, and
# HKEY_CURRENT_USER\Software\Varnholt\Tidewren holds the window's settings.
# One key for every version, so that a new version replaces the old one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY TidewrenSetup)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The Add/Remove Programs entry's size in KB, measured from the files in the
# install folder once all of them, the uninstaller too, are there (the
# installing section's last commands).
string(CONFIGURE [[
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "Software\Microsoft\Windows\CurrentVersion\Uninstall\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@" "EstimatedSize" $0
]] CPACK_NSIS_EXTRA_INSTALL_COMMANDS @ONLY)
# Uninstalling leaves no empty vendor key: the installer's own key goes first
# (CPack's uninstaller would remove it only later), then the vendor key, only
# if nothing else, neither a value nor a key, is left in it (NSIS 3's
# /ifempty checks both).
string(CONFIGURE [[
  DeleteRegKey SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"
]] CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS @ONLY)
set(CPACK_NSIS_PACKAGE_NAME Tidewren)
set(CPACK_NSIS_DISPLAY_NAME Tidewren)
# The options page: bin\ (tidewren-cli) on the PATH, off unless chosen there.
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_DEFINES "Target ${tidewren_installer_target}\n!include FileFunc.nsh")
# Before the choice is carried out:
# - /ADD_TO_PATH makes the page's "all users" choice, for a silent install
#   (/S), which shows no page;
# - the PATH passes through NSIS strings of NSIS_MAX_STRLEN characters: a
#   longer one would be cut off and written back cut (or the silent install
#   would stop at a message box). Then PATH is left as it is, and the user
#   told so.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [[
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ADD_TO_PATH" $R1
  IfErrors tidewren_path_chosen
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "0"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "State" "1"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 4" "State" "0"
  tidewren_path_chosen:
  StrCpy $R2 0x80000002
  StrCpy $R3 "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
  !insertmacro MUI_INSTALLOPTIONS_READ $R1 "NSIS.InstallOptions.ini" "Field 3" "State"
  StrCmp $R1 "1" tidewren_path_measure
  StrCpy $R2 0x80000001
  StrCpy $R3 "Environment"
  !insertmacro MUI_INSTALLOPTIONS_READ $R1 "NSIS.InstallOptions.ini" "Field 4" "State"
  StrCmp $R1 "1" tidewren_path_measure tidewren_path_done
  tidewren_path_measure:
    ; This process's PATH reads empty when it is too long (the adding would stop at a message box).
    ReadEnvStr $R6 PATH
    StrCmp $R6 "" tidewren_path_unsafe
    ; The stored PATH's size in bytes (UTF-16, with its NUL), unexpanded.
    StrCpy $R4 0
    System::Call 'advapi32::RegGetValueW(p $R2, w "$R3", w "PATH", i 0x10000006, p 0, p 0, *i .R4) i .R5'
    StrCmp $R5 "2" tidewren_path_done  ; no PATH there yet
    StrCmp $R5 "0" 0 tidewren_path_unsafe
    IntOp $R4 $R4 / 2
    StrLen $R6 "$INSTDIRin"
    IntOp $R4 $R4 + $R6
    IntCmp $R4 ${NSIS_MAX_STRLEN} tidewren_path_unsafe tidewren_path_done tidewren_path_unsafe
  tidewren_path_unsafe:
    MessageBox MB_OK|MB_ICONEXCLAMATION "The PATH is too long for this installer to change it safely, so it stays as it is. To run tidewren-cli from any folder, add $INSTDIRin to the PATH yourself." /SD IDOK
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "1"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "State" "0"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 4" "State" "0"
  tidewren_path_done:
]])
if(TARGET tidewren_app)
  # Start menu: "Tidewren", the window; the options page's desktop icon is the window's too.
  set(CPACK_PACKAGE_EXECUTABLES tidewren Tidewren)
  set(CPACK_CREATE_DESKTOP_LINKS tidewren)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\tidewren.exe")
endif()

include(CPack)
