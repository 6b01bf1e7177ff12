# Run by `cmake --install`: fills in the entries' templates for the program in this prefix
# and installs them. @PROGRAM@ is the program as an Exec key wants it, @PROGRAM_SH@ as a
# shell wants it; an installed path needs no quoting in either, so only such paths are taken.
# @ICON@ is the icon: here the name of the one installed into the icon theme.
if(IS_ABSOLUTE "${PELLIX_ENTRIES_BINDIR}")
  set(PROGRAM "${PELLIX_ENTRIES_BINDIR}/PellixDava")
else()
  set(PROGRAM "${CMAKE_INSTALL_PREFIX}/${PELLIX_ENTRIES_BINDIR}/PellixDava")
endif()
if(NOT PROGRAM MATCHES "^[A-Za-z0-9/._+-]+$")
  message(FATAL_ERROR "The desktop entries cannot name ${PROGRAM}: choose an install prefix "
                      "of letters, digits and / . _ + - only.")
endif()
set(PROGRAM_SH "${PROGRAM}")
set(ICON "app.pellix.PellixDava")
if(IS_ABSOLUTE "${PELLIX_ENTRIES_DATADIR}")
  set(data "${PELLIX_ENTRIES_DATADIR}")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${PELLIX_ENTRIES_DATADIR}")
endif()

# template | where it goes under share/ | whether file managers want it executable
set(entries
    "app.pellix.PellixDava.desktop.in|applications/app.pellix.PellixDava.desktop|plain"
    "servicemenu.desktop.in|kio/servicemenus/app.pellix.PellixDava.desktop|executable"
    "app.pellix.PellixDava.nemo_action.in|nemo/actions/app.pellix.PellixDava.nemo_action|plain"
    "nautilus-script.in|nautilus/scripts/Upload to Pellix|executable"
    "app.pellix.PellixDava.service.in|dbus-1/services/app.pellix.PellixDava.service|plain")
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 template)
  list(GET fields 1 destination)
  list(GET fields 2 mode)
  get_filename_component(directory "${destination}" DIRECTORY)
  set(filled "${PELLIX_ENTRIES_WORK_DIR}/${destination}")
  configure_file("${PELLIX_ENTRIES_SOURCE_DIR}/${template}" "${filled}" @ONLY)
  if(mode STREQUAL "executable")
    set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                    WORLD_EXECUTE)
  else()
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  file(INSTALL DESTINATION "${data}/${directory}" TYPE FILE PERMISSIONS ${permissions}
       FILES "${filled}")
endforeach()
