# `cmake --install` makes the folders its files go to when they are missing,
# and install_manifest.txt lists only the files. To let scripts/uninstall.sh
# take away the folders this install made, and none that were there before,
# the install notes which of these folders (and their parents) are missing
# before the first file goes in, and writes them to install_folders.txt
# beside the manifest once the last one is in. Every folder an install rule
# writes to must be listed here: the install stops when one is not.
include(GNUInstallDirs)
set(BRIVANE_INSTALL_FOLDERS
    bin
    ${CMAKE_INSTALL_DATADIR}/applications
    ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
    ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
    ${CMAKE_INSTALL_MANDIR}/man1
    share/doc/brivane)

set(brivane_folder_script ${CMAKE_CURRENT_LIST_DIR}/install_folders_record.cmake)
install(CODE "set(brivane_watched_folders \"${BRIVANE_INSTALL_FOLDERS}\")
set(brivane_folder_step before)
include(\"${brivane_folder_script}\")")

# Called after the last install rule.
function(brivane_record_install_folders)
  install(CODE "set(brivane_folder_record \"${CMAKE_BINARY_DIR}/install_folders.txt\")
set(brivane_folder_step after)
include(\"${brivane_folder_script}\")")
endfunction()
