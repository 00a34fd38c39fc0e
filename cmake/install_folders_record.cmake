# Runs inside cmake_install.cmake, twice: brivane_folder_step is `before`
# (ahead of the first file) or `after` (behind the last one). See
# InstallFolders.cmake.
cmake_policy(VERSION 3.25)
# Like install_manifest.txt, the record holds the paths without DESTDIR.
set(brivane_destdir "$ENV{DESTDIR}")

if(brivane_folder_step STREQUAL "before")
  set(brivane_new_folders "")
  set(brivane_watched_paths "")
  foreach(folder IN LISTS brivane_watched_folders)
    cmake_path(SET path NORMALIZE "${CMAKE_INSTALL_PREFIX}/${folder}")
    list(APPEND brivane_watched_paths "${path}")
    # Up from the folder to the first one that is there already.
    while(NOT EXISTS "${brivane_destdir}${path}")
      list(APPEND brivane_new_folders "${path}")
      get_filename_component(parent "${path}" DIRECTORY)
      if(parent STREQUAL path OR parent STREQUAL "")
        break()
      endif()
      set(path "${parent}")
    endwhile()
  endforeach()
  return()
endif()

foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  get_filename_component(folder "${file}" DIRECTORY)
  cmake_path(SET folder NORMALIZE "${folder}")
  if(NOT folder IN_LIST brivane_watched_paths)
    message(FATAL_ERROR "${file} goes to a folder that BRIVANE_INSTALL_FOLDERS in "
                        "cmake/InstallFolders.cmake does not list; add it there")
  endif()
endforeach()

# A second install over the first finds the folders there already: the
# folders the first one made stay on the list while they exist, when both
# went to the same DESTDIR.
if(EXISTS "${brivane_folder_record}")
  file(STRINGS "${brivane_folder_record}" earlier_lines)
  list(POP_FRONT earlier_lines earlier_destdir)
  if(NOT earlier_destdir STREQUAL "DESTDIR=${brivane_destdir}")
    set(earlier_lines "")
  endif()
  foreach(folder IN LISTS earlier_lines)
    if(IS_DIRECTORY "${brivane_destdir}${folder}")
      list(APPEND brivane_new_folders "${folder}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES brivane_new_folders)
list(SORT brivane_new_folders)
# The first line keeps the DESTDIR of this install (cpack installs with
# one), so that a removal cannot take the listed paths outside it.
set(folder_lines "DESTDIR=${brivane_destdir}\n")
foreach(folder IN LISTS brivane_new_folders)
  string(APPEND folder_lines "${folder}\n")
endforeach()
file(WRITE "${brivane_folder_record}" "${folder_lines}")
