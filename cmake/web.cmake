# The web build (make web): the player for a web page, built with Emscripten, in a tree of its
# own. Its build-time generators ran in a Linux build tree of the same sources,
# PLAYER_NATIVE_BUILD: this is the one place that takes their stream and icon. Its libraries are
# those of scripts/web_deps.sh, found under CMAKE_FIND_ROOT_PATH.
set(PLAYER_NATIVE_BUILD "" CACHE PATH
    "Linux build tree of these sources whose generated files the web build takes")
if(NOT EXISTS "${PLAYER_NATIVE_BUILD}/CMakeCache.txt")
    message(FATAL_ERROR "a web build needs PLAYER_NATIVE_BUILD, a Linux build tree of these "
                        "sources, built (make web does both)")
endif()
set(web_native_stream
    ${PLAYER_NATIVE_BUILD}/src/window_description/embedded_window_description.cpp)
set(PLAYER_WEB_ICON
    ${PLAYER_NATIVE_BUILD}/src/icons/hicolor/32x32/apps/${PLAYER_APP_ID}.png)

# No threads, so that any static host serves the page without cross-origin isolation: the
# frames are decoded on the one thread, which needs to catch the refusal of a thread to learn
# that it has to.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# pkg-config looks only among the libraries built for the web.
set(web_pkg_config_dirs)
foreach(root ${CMAKE_FIND_ROOT_PATH})
    list(APPEND web_pkg_config_dirs ${root}/lib/pkgconfig ${root}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" web_pkg_config_dirs "${web_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${web_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_package(SDL2 REQUIRED)
find_package(Threads REQUIRED)

add_library(window_description_data STATIC ${web_native_stream})
target_include_directories(window_description_data PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_subdirectory(src)
add_subdirectory(data/web)
