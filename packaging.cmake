# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, and the Debian package cpack builds from it.
set(BOARD_PACKAGE_NAME board-tools)
set(BOARD_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${BOARD_PACKAGE_NAME})

# The manual pages go out compressed, as man finds them and Debian wants them.
set(board_manual_pages)
foreach(page moktap.1 zendup.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND board_manual_pages ${compressed})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(board_documents ALL DEPENDS ${board_manual_pages} ${changelog})

install(FILES ${board_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${changelog} DESTINATION ${BOARD_DOC_DIR})

# The DOS programs, once a part of the build adds their paths to this property.
get_property(board_dos_programs GLOBAL PROPERTY BOARD_DOS_PROGRAMS)
if(board_dos_programs)
  install(FILES ${board_dos_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/${BOARD_PACKAGE_NAME}/dos)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BOARD_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Who builds and answers for the package, and where its home is: give your own with
# -DBOARD_MAINTAINER="Name <mail>" and -DBOARD_HOMEPAGE=URL. The maintainer defaults to
# DEBFULLNAME and DEBEMAIL, as Debian's own tools take them.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(board_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(board_default_maintainer "The moktap and zendup developers <board-tools@localhost.invalid>")
endif()
set(BOARD_MAINTAINER "${board_default_maintainer}" CACHE STRING "The Debian package's maintainer")
set(BOARD_HOMEPAGE "" CACHE STRING "The Debian package's homepage (none when empty)")
set(CPACK_PACKAGE_CONTACT "${BOARD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BOARD_MAINTAINER}")
if(BOARD_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BOARD_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "upload warning stamper and cleaner for PCBoard nodes")
set(CPACK_PACKAGE_DESCRIPTION
    "moktap stamps a node's upload description with a warning that the upload\n\
has not been scanned yet. zendup restores the stamped entries of a DIR\n\
listing once the uploads have been scanned, keeping the old listing as .BAK\n\
and waiting while a node holds the listing open.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
