# Installation and the Debian package (scripts/package builds it).
# The program and its logo live together in lib/corvanta (the overlay looks for its logo beside
# the program); bin/corvanta is a link to it.
include(GNUInstallDirs)
set(CORVANTA_INSTALL_DIR lib/corvanta)
install(TARGETS corvanta RUNTIME DESTINATION ${CORVANTA_INSTALL_DIR})
install(FILES ${BRANDING_FILES} DESTINATION ${CORVANTA_INSTALL_DIR}/assets/branding)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../${CORVANTA_INSTALL_DIR}/corvanta ${CMAKE_BINARY_DIR}/packaging/corvanta SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvanta DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/corvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/branding/corvanta_logo.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME corvanta.png)
install(FILES assets/branding/corvanta_logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME corvanta.svg)
install(FILES corvanta.conf.example README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvanta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VENDOR "Corvanta")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Recording station for parcel-packing desks")
set(CPACK_PACKAGE_DESCRIPTION
    "Records a camera clip of every parcel between two scans of its tracking barcode, burns an evidence band into it and keeps a searchable library.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvanta developers <dev@corvanta.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries (Qt and its plugins, QCoro, SQLiteCpp, spdlog, libserialport, OpenSSL, ...) are found
# by dpkg-shlibdeps; these are the programs and data the station runs or reads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, fonts-thai-tlwg, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, xdg-utils")
# The Secret Service keeps the Google sign-in's protection key.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
