# Reading the window description and decoding the frames.
add_library(formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ui/window_description.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames/frame_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames/jpeg_decoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames/frame_decoding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frames/large_page_block.cpp
)
target_include_directories(formats PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(Threads REQUIRED)
target_link_libraries(formats PUBLIC PkgConfig::TURBOJPEG Threads::Threads)

# The fuzz tree stops here: it feeds the reader bytes of its own and does not render the frames.
if(PLAYER_FUZZ)
    return()
endif()

# The window description the program carries: the frames are rendered and the stream is laid
# out at build time, again only when the renderer or the writer changes.
set(window_description_dir ${CMAKE_CURRENT_BINARY_DIR}/window_description)
set(rendered_frames)
foreach(i RANGE 27)
    string(REGEX REPLACE "^([0-9])$" "0\\1" number ${i})
    list(APPEND rendered_frames ${window_description_dir}/frames/frame${number}.ppm)
endforeach()

# The renderer's test compares a run of its own with these.
set(built_frames_dir ${window_description_dir}/frames PARENT_SCOPE)

# A second build tree of the same sources (the sanitizer build) may take the frames another
# tree has rendered instead of rendering them again: PLAYER_FRAMES_FROM names their folder.
set(PLAYER_FRAMES_FROM "" CACHE PATH "Folder of rendered frames to copy instead of rendering")
if(PLAYER_FRAMES_FROM)
    list(TRANSFORM rendered_frames REPLACE "^.*/" "${PLAYER_FRAMES_FROM}/" OUTPUT_VARIABLE
         source_frames)
    add_custom_command(
        OUTPUT ${rendered_frames}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${window_description_dir}/frames
        COMMAND ${CMAKE_COMMAND} -E copy ${source_frames} ${window_description_dir}/frames
        DEPENDS ${source_frames}
        COMMENT "Copying the 28 rendered frames from ${PLAYER_FRAMES_FROM}"
        VERBATIM
    )
else()
    add_custom_command(
        OUTPUT ${rendered_frames}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${window_description_dir}/frames
        COMMAND frame_renderer ${window_description_dir}/frames
        DEPENDS frame_renderer
        COMMENT "Rendering the 28 frames"
        VERBATIM
    )
endif()
add_custom_command(
    OUTPUT ${window_description_dir}/embedded_window_description.cpp
    COMMAND window_description_writer ${window_description_dir}/frames
            ${window_description_dir}/embedded_window_description.cpp
            ${window_description_dir}/window_description.bin
    DEPENDS window_description_writer ${rendered_frames}
    BYPRODUCTS ${window_description_dir}/window_description.bin
    COMMENT "Writing the window description"
    VERBATIM
)

add_library(window_description_data STATIC
    ${window_description_dir}/embedded_window_description.cpp
)
target_include_directories(window_description_data PUBLIC ${CMAKE_CURRENT_LIST_DIR})
