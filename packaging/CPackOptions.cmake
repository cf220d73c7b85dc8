# Read by cpack once per generator. Only the Debian package installs under a
# prefix of its own; the archives (.tar.gz, and .zip on Windows) hold bin/ and
# the texts at their top, laid out alike on both systems.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt/digitforge)
endif()
