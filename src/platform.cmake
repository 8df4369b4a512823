# The SDL side of the window system: it only translates.
if(TARGET formats AND TARGET window_description_data)
    add_library(platform_sdl STATIC ui/sdl_window_system.cpp)
    target_include_directories(platform_sdl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    # Xlib itself only for its handler of a lost display connection.
    find_package(X11 REQUIRED)
    target_link_libraries(platform_sdl PUBLIC form formats PRIVATE SDL2::SDL2 X11::X11)

    add_executable(player app/main.cpp)
    target_link_libraries(player PRIVATE platform_sdl form formats window_description_data)
endif()
