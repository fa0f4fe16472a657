# Runs at the end of each generator of `cpack`: removes from the packages folder the description
# that the External generator copies there beside the MSI (a .json of CPack's settings, naming the
# build tree; it installs nothing). CPack copies a generator's files after its own post-build
# scripts, so the removal is done by the generator that runs after External (CPACK_GENERATOR).
file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.json")
