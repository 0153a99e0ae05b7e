# The Debian package (cpack -G DEB in the build tree): what `cmake --install` puts under /usr,
# with maintainer scripts that register the scene sensor and the tracker with OpenNI's niReg on installation and
# unregister it on removal.
set(SALTIRO_PACKAGE_PREFIX /usr)
set(SALTIRO_PACKAGE_MODULE_DIR ${SALTIRO_PACKAGE_PREFIX}/${SALTIRO_INSTALL_DIR})
set(SALTIRO_PACKAGE_MODULE ${SALTIRO_PACKAGE_MODULE_DIR}/libSaltiroScene.so)
set(SALTIRO_PACKAGE_TRACKER ${SALTIRO_PACKAGE_MODULE_DIR}/libSaltiroTracker.so)
set(SALTIRO_PACKAGE_SCRIPTS ${CMAKE_BINARY_DIR}/debian)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${SALTIRO_PACKAGE_SCRIPTS}/${script}
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME saltiro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Depth-camera picture floating over the desktop")
# The extended description as dpkg shows it: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "A small control panel and a live picture floating over the desktop, composed
from a depth sensor's camera image, its depth map and its user labels, with a
motion and an outline effect, a skeleton overlay and two gesture games. Black
pixels of the picture are transparent and let the mouse through.

It runs out of the box on its own scene sensor, an OpenNI module that plays a
scripted scene as a depth camera with user tracking, and on a real depth camera
(a Kinect with its OpenNI driver) with its own depth tracker, which finds users
and their skeletons in any depth stream.")
# The project's own domain (a name reserved for examples), no person's address.
set(CPACK_PACKAGE_CONTACT "Saltiro developers <developers@saltiro.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SALTIRO_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Libraries from the program's and the module's links; niReg for the scripts; a font that has
# the Japanese user interface's characters.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openni-utils, fonts-ipafont-gothic")
# The Kinect's OpenNI driver, and Qt's own texts (an edit box's menu) in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libopenni-sensor-pointclouds0, qt6-translations-l10n")
# dpkg keeps a changed system configuration over upgrades and reinstallation.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/conffiles ${SALTIRO_PACKAGE_SCRIPTS}/conffiles COPYONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${SALTIRO_PACKAGE_SCRIPTS}/postinst ${SALTIRO_PACKAGE_SCRIPTS}/prerm
    ${SALTIRO_PACKAGE_SCRIPTS}/postrm ${SALTIRO_PACKAGE_SCRIPTS}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
