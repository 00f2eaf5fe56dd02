# Precompiled headers for the test programs and their helpers: each of their
# files includes <QtTest>, and with it all of Qt Core's headers, whose parsing
# is most of its compile time. Measured per file, the program's own small
# files gain nothing: loading a precompiled set (100-250 MB with debug
# information) costs them about as much as the few headers they include.
#
# Two sets, as the tests link: all of Qt Core, and for the tests that show
# the window Qt Core with the widgets they use. Each set is compiled once, by
# a target of its own that links nothing else, and reused by every target of
# its kind. GCC reuses a set only where each macro defined when it was
# compiled is defined alike (others may be added while the headers do not
# look at them): hence owners that define the fewest, and no Qt Test headers
# in the sets, which look at each test folder's own paths.
#
# Included by the top-level CMakeLists.txt after every folder: a test added
# anywhere gets its set by what it links, without a line of its own.

set(NAVELO_PCH_CORE <QtCore/QtCore>)
set(NAVELO_PCH_WIDGETS <QtCore/QtCore>
  <QAction> <QApplication> <QCheckBox> <QDialog> <QFileDialog> <QLabel> <QLineEdit> <QMenu>
  <QMenuBar> <QMessageBox> <QProgressBar> <QPushButton> <QStatusBar> <QWidget>)

# The project's own targets that TARGET links, and theirs, and the libraries
# they name: into the variable OUT.
function(navelo_linked_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND queue ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(navelo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    navelo_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(navelo_precompile_headers)
  navelo_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(empty ${PROJECT_BINARY_DIR}/generated/navelo_pch.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// The precompiled headers' own target compiles only them.\n")
  foreach(kind core widgets)
    add_library(navelo_pch_${kind} OBJECT ${empty})
    string(TOUPPER ${kind} set_name)
    target_precompile_headers(navelo_pch_${kind} PRIVATE ${NAVELO_PCH_${set_name}})
  endforeach()
  target_link_libraries(navelo_pch_core PRIVATE Qt6::Core)
  target_link_libraries(navelo_pch_widgets PRIVATE Qt6::Widgets)

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    navelo_linked_closure(${target} closure)
    if(NOT Qt6::Test IN_LIST closure)
      continue()
    endif()
    if(Qt6::Widgets IN_LIST closure)
      target_precompile_headers(${target} REUSE_FROM navelo_pch_widgets)
    else()
      target_precompile_headers(${target} REUSE_FROM navelo_pch_core)
    endif()
    # A test's moc output is included by its own file; the file moc leaves
    # for the target is then empty, and loading the set would be its cost.
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

navelo_precompile_headers()
