# WebView2 for the display: the interface declarations (the display's own, or the official SDK's
# header when PELTO_WEBVIEW2_SDK names an unpacked SDK) and the load-time import of
# WebView2Loader.dll through an import library made from WebView2Loader.def.
set(PELTO_WEBVIEW2_SDK "" CACHE PATH
    "Folder of an unpacked official WebView2 SDK; empty builds on the display's own declarations")

# The declarations are reached by their path from the top of the tree: no folder of the display's
# is on the include path, so that on a case-insensitive file system (NTFS) no file of the kit's can
# stand for the SDK's WebView2.h.
add_library(pelto_webview2 INTERFACE)
target_include_directories(pelto_webview2 INTERFACE ${PROJECT_SOURCE_DIR})
if(PELTO_WEBVIEW2_SDK)
  set(sdk_include ${PELTO_WEBVIEW2_SDK}/build/native/include)
  if(NOT EXISTS ${sdk_include}/WebView2.h)
    message(FATAL_ERROR "PELTO_WEBVIEW2_SDK: no build/native/include/WebView2.h in ${PELTO_WEBVIEW2_SDK}")
  endif()
  target_include_directories(pelto_webview2 INTERFACE ${sdk_include})
  target_compile_definitions(pelto_webview2 INTERFACE PELTO_OFFICIAL_WEBVIEW2_HEADER)
endif()

set(loader_def ${CMAKE_CURRENT_LIST_DIR}/WebView2Loader.def)
if(MINGW)
  find_program(PELTO_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
  set(loader_import ${CMAKE_CURRENT_BINARY_DIR}/libWebView2Loader.dll.a)
  add_custom_command(
    OUTPUT ${loader_import}
    COMMAND ${PELTO_DLLTOOL} --machine i386:x86-64 --input-def ${loader_def}
            --dllname WebView2Loader.dll --output-lib ${loader_import}
    DEPENDS ${loader_def}
    COMMENT "Import library of WebView2Loader.dll")
else()
  # MSVC's librarian makes the import library from the same file.
  set(loader_import ${CMAKE_CURRENT_BINARY_DIR}/WebView2Loader.lib)
  add_custom_command(
    OUTPUT ${loader_import}
    COMMAND ${CMAKE_AR} /nologo /def:${loader_def} /machine:x64 /out:${loader_import}
    DEPENDS ${loader_def}
    COMMENT "Import library of WebView2Loader.dll")
endif()
add_custom_target(pelto_webview2_loader_import DEPENDS ${loader_import})
add_dependencies(pelto_webview2 pelto_webview2_loader_import)
target_link_libraries(pelto_webview2 INTERFACE ${loader_import})
