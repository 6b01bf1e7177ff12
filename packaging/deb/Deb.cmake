# The .deb: the three programs with their data, as `cmake --install` lays them out under /usr.
# Its dependencies come from dpkg-shlibdeps, run over the programs by CPack.
set(PELLIX_DEB_REVISION 1)
set(PELLIX_DEB_VERSION ${PELLIX_PACKAGE_VERSION}-${PELLIX_DEB_REVISION})
string(TIMESTAMP PELLIX_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

# What Debian asks of every package's documentation folder, only in the .deb.
set(deb_doc ${CMAKE_CURRENT_BINARY_DIR}/deb-doc)
file(MAKE_DIRECTORY ${deb_doc})
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright ${deb_doc}/copyright COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
                OUTPUT_FILE ${deb_doc}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellix-dava)
set(CPACK_PACKAGE_VENDOR "Pellix Dava developers")
set(CPACK_PACKAGE_VERSION ${PELLIX_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${PELLIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upload files and the clipboard to Pellix and copy the links")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALLED_DIRECTORIES ${deb_doc} usr/share/doc/pellix-dava)
# Debian ships manual pages compressed; a plain install keeps them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME pellix-dava)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELLIX_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELLIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELLIX_HOMEPAGE})
# The clipboard tools both programs run (Wayland's and X11's), and Qt's Wayland platform, without
# which the tray application runs through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wl-clipboard, xclip, qt6-wayland")
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pellix Dava uploads files and clipboard contents to a Pellix file-sharing
service and puts a public link for each stored file on the clipboard.
.
This package holds the tray application PellixDava (with its desktop entry,
file-manager entries and icon), the command-line tool pellix-dava (also
installed as pellix-shot), and pellix-server, a self-hosted Pellix service.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/cpack)
include(CPack)
