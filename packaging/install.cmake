# Installation in the FHS places and the Debian package (cpack -G DEB).
include(GNUInstallDirs)
set(QRX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Directory of the udev rule, under the installation prefix (udev reads it with prefix /usr)")

# The USB ids as udev and udevadm write them: four lowercase hex digits.
foreach(which VENDOR PRODUCT)
  math(EXPR id "${QRX_USB_${which}_ID}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${id}" 2 -1 digits)
  string(TOLOWER "000${digits}" digits)
  string(LENGTH "${digits}" n)
  math(EXPR from "${n} - 4")
  string(SUBSTRING "${digits}" ${from} 4 QRX_USB_${which}_HEX)
endforeach()
configure_file(packaging/60-qrx-eval.rules.in ${CMAKE_BINARY_DIR}/packaging/60-qrx-eval.rules @ONLY)
configure_file(packaging/debian/postinst.in ${CMAKE_BINARY_DIR}/packaging/debian/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(packaging/debian/postrm.in ${CMAKE_BINARY_DIR}/packaging/debian/postrm @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS qrx-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/60-qrx-eval.rules DESTINATION ${QRX_UDEV_RULES_DIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The man page names the installed files, so it is written at install time,
# when the prefix is known (cpack installs under /usr whatever was configured).
install(CODE "
  set(QRX_VERSION \"${PROJECT_VERSION}\")
  set(QRX_UDEV_RULES_FULL_DIR \"\${CMAKE_INSTALL_PREFIX}/${QRX_UDEV_RULES_DIR}\")
  set(QRX_DOC_FULL_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/doc/qrx-eval.1\" \"${CMAKE_BINARY_DIR}/man/qrx-eval.1\" @ONLY)
  execute_process(COMMAND gzip -9nf \"${CMAKE_BINARY_DIR}/man/qrx-eval.1\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${CMAKE_BINARY_DIR}/man/qrx-eval.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrx-eval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "configure and drive the QRX74310 / QRV7431 evaluation board")
set(CPACK_PACKAGE_CONTACT "qrx-eval maintainers <qrx-eval@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The shared libraries the binary links, as Debian packages; the plot's font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# PLplot loads its cairo driver at run time, which shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, plplot-driver-cairo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/debian/postinst ${CMAKE_BINARY_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
