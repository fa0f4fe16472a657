# Runs inside `cpack` (External generator) after the install tree is staged: makes the MSI with
# msitools' wixl, then adds what wixl has no element for.
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")
execute_process(
  COMMAND "${CPACK_PELTO_WIXL}" --arch x64 -D "Version=${CPACK_PACKAGE_VERSION}"
          -o "${msi}" "${CPACK_PELTO_MSI_SOURCE}"
  # wixl takes the files' sources relative to the working folder only.
  WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl failed (${status})")
endif()
# WebView2Loader.dll is not ours to ship: the technician copies it beside pelto-display.exe. The
# uninstall removes it too, so that C:\Program Files\PELTO does not stay behind for one file.
execute_process(
  COMMAND "${CPACK_PELTO_MSIBUILD}" "${msi}" -q
          "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) VALUES ('WebView2Loader', 'ProgramFolder', 'WebView2Loader.dll', 'INSTALLDIR', 2)"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${status})")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
