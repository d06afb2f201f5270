# The Debian package: `cpack -G DEB` in a build tree (tools/build-deb makes
# the Release build it wants, with the configuration under /etc/vexlo).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vexlo project")
set(CPACK_PACKAGE_CONTACT "vexlo project <vexlo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "opens the files carried in Japanese bulletin-board logs")
# The extended description, after the summary line.
set(CPACK_PACKAGE_DESCRIPTION
  "vexlo runs an ISH decoder over a saved communications log so that the files
posted in it land in a work directory, expands the LZH archives among them,
and runs for every file the command its configuration prescribes for that
kind of file, pausing, waiting for a key and deleting as configured.

The package also holds qorvet, which lists the F: commands of a binary ray
file, and ish, an ISH decoder and encoder for all four modes. The small LZH
extractor that vexlo starts is kept in vexlo's own directory, so it never
shadows the system's lha.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/vexlo")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the programs link (libc6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The configuration is the user's to change: dpkg keeps the changed file.
if(VEXLO_CONFIG_DIR)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${VEXLO_CONFIG_DIR}/vexlo.cfg\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # /usr/bin/vexlo.cfg is where vexlo looks for its configuration, not a
  # command: it has no manual page of its own.
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME vexlo)
endif()
include(CPack)
