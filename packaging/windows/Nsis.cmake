# The setup program, made by CPack's NSIS generator; included by
# Windows.cmake before include(CPack). Needs NAVELO_ICO.
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_FILE_NAME navelo-cfg-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Navelo CFG")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Navelo CFG")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Navelo CFG")
set(CPACK_NSIS_DISPLAY_NAME "Navelo CFG ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${NAVELO_ICO})
set(CPACK_NSIS_MUI_UNIICON ${NAVELO_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME "navelo-cfg.exe")
# The Start-menu entry; its icon is the program's own.
set(CPACK_PACKAGE_EXECUTABLES navelo-cfg "Navelo CFG")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_URL_INFO_ABOUT https://www.navelo.cz/navelo-cfg/)
set(CPACK_NSIS_CONTACT "navelo-cfg@navelo.cz")

# CPack's own NSIS template, changed in three ways: the setup program is
# 64-bit (it then needs no 32-bit Windows layer, nor 32-bit Wine); its texts
# are Czech or English, as Windows is, and its own messages are in both; its
# page for the PATH is left out, since Navelo changes no PATH.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in nsis)
set(nsis_first_line "; CPack install script designed for a nmake build\n")
string(FIND "${nsis}" "${nsis_first_line}" at)
string(FIND "${nsis}" "  Page custom InstallOptionsPage\n" page_at)
if(at LESS 0 OR page_at LESS 0)
  message(FATAL_ERROR "CPack's NSIS template is not the one packaging/windows/Nsis.cmake knows")
endif()
string(REPLACE "${nsis_first_line}" "${nsis_first_line}Unicode true\nTarget amd64-unicode\n" nsis "${nsis}")
string(REPLACE "  Page custom InstallOptionsPage\n" "" nsis "${nsis}")
string(REGEX REPLACE "  !insertmacro MUI_LANGUAGE \"[A-Za-z]+\"[^\n]*\n" "" nsis "${nsis}")
string(REGEX REPLACE "\"@CPACK_NSIS_PACKAGE_NAME@ is already installed[^\"]*\"" "\"$(NaveloAlreadyInstalled)\"" nsis "${nsis}")
string(REPLACE "\"Uninstall failed.\"" "\"$(NaveloUninstallFailed)\"" nsis "${nsis}")
string(REPLACE ";Languages\n" ";Languages\n
  !insertmacro MUI_LANGUAGE \"English\"
  !insertmacro MUI_LANGUAGE \"Czech\"
  LangString NaveloAlreadyInstalled \${LANG_ENGLISH} \"Navelo CFG is already installed.$\\n$\\nUninstall the old version before installing the new one?\"
  LangString NaveloAlreadyInstalled \${LANG_CZECH} \"Navelo CFG už je nainstalovaný.$\\n$\\nOdinstalovat starou verzi před instalací nové?\"
  LangString NaveloUninstallFailed \${LANG_ENGLISH} \"Uninstall failed.\"
  LangString NaveloUninstallFailed \${LANG_CZECH} \"Odinstalace se nezdařila.\"
" nsis "${nsis}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/nsis/NSIS.template.in "${nsis}")
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_BINARY_DIR}/packaging/nsis)
