# What an installation holds besides the programs: the default
# configuration and the documentation. The manual pages are installed by
# man/CMakeLists.txt.

# vexlo reads the configuration beside its own executable. A plain install
# puts the default one there only when none is there yet, so a user's own
# file is never overwritten. The Debian package (VEXLO_CONFIG_DIR=/etc/vexlo)
# installs it as a conffile there instead, and bin/vexlo.cfg becomes a
# symbolic link to it.
set(VEXLO_CONFIG_DIR "" CACHE PATH
  "Install the configuration into this absolute directory and link bin/vexlo.cfg to it")
set(vexlo_default_cfg ${CMAKE_SOURCE_DIR}/config/vexlo.cfg)
if(VEXLO_CONFIG_DIR)
  if(NOT IS_ABSOLUTE "${VEXLO_CONFIG_DIR}")
    message(FATAL_ERROR "VEXLO_CONFIG_DIR must be an absolute directory")
  endif()
  install(FILES ${vexlo_default_cfg} DESTINATION ${VEXLO_CONFIG_DIR})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vexlo.cfg\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${VEXLO_CONFIG_DIR}/vexlo.cfg\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Linking: \${link} -> ${VEXLO_CONFIG_DIR}/vexlo.cfg\")
  ")
else()
  install(CODE "
    set(cfg \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vexlo.cfg\")
    if(EXISTS \"\${cfg}\" OR IS_SYMLINK \"\${cfg}\")
      message(STATUS \"Keeping the configuration there: \${cfg}\")
    else()
      file(INSTALL DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        TYPE FILE FILES \"${vexlo_default_cfg}\")
    endif()
  ")
endif()

# The examples in DOCDIR/examples/: the default configuration once more,
# for users to copy into their own place (vexlo names it when it finds no
# configuration), the sample log and a ray file for qorvet. The build tree
# holds them at the same place, so that build/bin/vexlo names them too.
set(vexlo_examples_dir ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DOCDIR}/examples)
configure_file(${vexlo_default_cfg} ${vexlo_examples_dir}/vexlo.cfg COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/sample/log.txt ${vexlo_examples_dir}/log.txt COPYONLY)
set(vexlo_demo_ray ${vexlo_examples_dir}/demo.ray)
add_custom_command(OUTPUT ${vexlo_demo_ray}
  COMMAND make_demo_ray ${vexlo_demo_ray}
  DEPENDS make_demo_ray
  VERBATIM)
add_custom_target(vexlo_demo_ray ALL DEPENDS ${vexlo_demo_ray})
install(FILES ${vexlo_default_cfg} ${CMAKE_SOURCE_DIR}/sample/log.txt ${vexlo_demo_ray}
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The README, the copyright file and the change log (compressed, as Debian
# keeps them) in DOCDIR.
# The change log's newest entry carries the project's version.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
if(VEXLO_GZIP)
  set(vexlo_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${vexlo_changelog_gz}
    COMMAND ${VEXLO_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${vexlo_changelog_gz}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(vexlo_changelog ALL DEPENDS ${vexlo_changelog_gz})
else()
  set(vexlo_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog)
endif()
install(FILES README.md packaging/copyright ${vexlo_changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
