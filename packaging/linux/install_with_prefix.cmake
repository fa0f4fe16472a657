# Runs at install time: copies SOURCE into the folder DESTINATION below the install prefix, with
# the kit's folders for the default prefix (/usr/local) replaced by those of the real prefix, so
# that the units and the autostart entry name the programs where this install puts them.
#   SOURCE, DESTINATION are set by the caller.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(config_folder "/etc/pelto")
else()
  set(config_folder "${CMAKE_INSTALL_PREFIX}/etc/pelto")
endif()
file(READ "${SOURCE}" text)
string(REPLACE "/usr/local/lib/pelto/bin" "${CMAKE_INSTALL_PREFIX}/lib/pelto/bin" text "${text}")
string(REPLACE "/usr/local/etc/pelto" "${config_folder}" text "${text}")
get_filename_component(name "${SOURCE}" NAME)
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DESTINATION}/${name}")
message(STATUS "Installing: ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DESTINATION}")
file(WRITE "${target}" "${text}")
file(CHMOD "${target}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
