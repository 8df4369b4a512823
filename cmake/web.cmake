# The web build (make web): the player for a web page, built with Emscripten, in a tree of its
# own (the preset "web"). Its stream and icon are made here by the generators of the native tree
# it imports (PLAYER_NATIVE_TOOLS); its libraries are those of scripts/web_deps.sh, found under
# CMAKE_FIND_ROOT_PATH.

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

add_subdirectory(src)
add_subdirectory(data/web)
