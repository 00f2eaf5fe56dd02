# Included by packaging/CMakeLists.txt in a Windows build.
# What a Windows build adds: the programs' icon and version information, the
# Qt plugins and every DLL the programs load beside them, and the NSIS setup
# program (cpack). scripts/windows/build.sh drives it.

# The .ico holds the same PNGs as the Linux package's icons.
set(NAVELO_ICO ${PROJECT_BINARY_DIR}/packaging/navelo-cfg.ico)
set(icon_pngs "")
foreach(size IN LISTS NAVELO_ICON_SIZES)
  list(APPEND icon_pngs ${CMAKE_CURRENT_SOURCE_DIR}/icons/${NAVELO_APP_ID}-${size}.png)
endforeach()
find_program(NAVELO_CONVERT convert REQUIRED)
add_custom_command(OUTPUT ${NAVELO_ICO}
  COMMAND ${NAVELO_CONVERT} ${icon_pngs} ${NAVELO_ICO}
  DEPENDS ${icon_pngs}
  VERBATIM)
add_custom_target(navelo_ico DEPENDS ${NAVELO_ICO})

function(navelo_windows_resource target description)
  set(NAVELO_RC_NAME ${target})
  set(NAVELO_RC_DESCRIPTION "${description}")
  set(rc ${PROJECT_BINARY_DIR}/packaging/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/navelo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${NAVELO_ICO})
  add_dependencies(${target} navelo_ico)
endfunction()
navelo_windows_resource(navelo-cfg "Navelo CFG - KV8 module configurator")
navelo_windows_resource(navelo-cli "Navelo CFG - KV8 module configurator, command line")

# Qt finds its plugins in folders beside the program.
set(qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll multimedia/windowsmediaplugin.dll)
set(plugin_paths "")
foreach(plugin IN LISTS plugins)
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${qt_plugins}/${plugin} DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
  list(APPEND plugin_paths ${qt_plugins}/${plugin})
endforeach()

# Every DLL the programs and plugins load, found where the cross build put
# them; those of Windows itself stay unresolved and are not installed.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
  OUTPUT_VARIABLE winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(libstdcxx_dir ${libstdcxx} DIRECTORY)
get_filename_component(winpthread_dir ${winpthread} DIRECTORY)
# CMake looks a Windows DLL up by its name in lower case, and Linux names
# are case-sensitive: Qt6Core.dll (or libFLAC.dll) is found through a
# lower-case link to it, and installed under its own name.
set(dll_links ${PROJECT_BINARY_DIR}/packaging/dll-names)
file(REMOVE_RECURSE ${dll_links})
file(MAKE_DIRECTORY ${dll_links})
file(GLOB qt_dlls ${qt_bin}/*.dll)
foreach(dll IN LISTS qt_dlls)
  get_filename_component(name ${dll} NAME)
  string(TOLOWER ${name} lower)
  file(CREATE_LINK ${dll} ${dll_links}/${lower} SYMBOLIC)
endforeach()
set(dll_dirs ${dll_links} ${qt_bin} ${libstdcxx_dir} ${winpthread_dir} /usr/x86_64-w64-mingw32/lib)
install(CODE "
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${CMAKE_OBJDUMP})
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"$<TARGET_FILE:navelo-cfg>\" \"$<TARGET_FILE:navelo-cli>\"
    MODULES ${plugin_paths}
    DIRECTORIES ${dll_dirs}
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR system)
  foreach(dll IN LISTS found)
    file(REAL_PATH \${dll} dll)
    file(INSTALL \${dll} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  endforeach()
")

include(${CMAKE_CURRENT_LIST_DIR}/Nsis.cmake)
