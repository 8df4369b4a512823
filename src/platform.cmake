# The icon, made from frame 0 at build time: PNG files for the icon theme and the picture the
# window shows.
set(icon_theme_dir ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(icon_files)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND icon_files ${icon_theme_dir}/${size}x${size}/apps/${PLAYER_APP_ID}.png)
endforeach()
set(icon_theme_dir ${icon_theme_dir} PARENT_SCOPE)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/window_icon.cpp ${icon_files}
    COMMAND icon_maker ${PLAYER_APP_ID} ${icon_theme_dir} ${CMAKE_CURRENT_BINARY_DIR}/window_icon.cpp
    DEPENDS icon_maker
    COMMENT "Making the icon from frame 0"
    VERBATIM
)
add_custom_target(icons ALL DEPENDS ${icon_files})

# The SDL side of the window system: it only translates.
add_library(platform_sdl STATIC ui/sdl_window_system.cpp ${CMAKE_CURRENT_BINARY_DIR}/window_icon.cpp)
target_include_directories(platform_sdl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Xlib itself only for its handler of a lost display connection.
find_package(X11 REQUIRED)
target_link_libraries(platform_sdl PUBLIC form formats PRIVATE SDL2::SDL2 X11::X11)
target_compile_definitions(platform_sdl PRIVATE
    PLAYER_APP_ID="${PLAYER_APP_ID}" PLAYER_PROGRAM_NAME="${PLAYER_PROGRAM_NAME}")

add_executable(player app/main.cpp app/command_line.cpp)
target_link_libraries(player PRIVATE platform_sdl form formats window_description_data)
target_compile_definitions(player PRIVATE
    PLAYER_PROGRAM_NAME="${PLAYER_PROGRAM_NAME}" PLAYER_VERSION="${PROJECT_VERSION}")

# Installed under the program's own name; the build tree keeps src/player.
install(PROGRAMS $<TARGET_FILE:player> DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME ${PLAYER_PROGRAM_NAME})
