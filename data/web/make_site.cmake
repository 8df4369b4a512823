cmake_minimum_required(VERSION 3.25)
# Writes the site from the page's template: index.html naming its files beside it, and
# PROGRAM_NAME.html carrying them all (the icon as a data URL, the scripts written in).
# cmake -DTEMPLATE= -DPAGE_SCRIPT= -DICON= -DPROGRAM= -DSINGLE_FILE_PROGRAM= -DPRODUCT_NAME=
#       -DPROGRAM_NAME= -DSITE= -P make_site.cmake
file(MAKE_DIRECTORY ${SITE})
file(READ ${TEMPLATE} template)
string(REPLACE "@PRODUCT_NAME@" "${PRODUCT_NAME}" template "${template}")

get_filename_component(program_dir ${PROGRAM} DIRECTORY)
file(COPY ${PROGRAM} ${program_dir}/${PROGRAM_NAME}.wasm ${PAGE_SCRIPT} DESTINATION ${SITE})
file(COPY_FILE ${ICON} ${SITE}/icon.png ONLY_IF_DIFFERENT)

set(page "${template}")
string(REPLACE "@ICON@" "icon.png" page "${page}")
# The program's .wasm is asked for at once, not only once its script has run.
string(REPLACE "@PLAYER_SCRIPT@"
       "<link rel=\"preload\" href=\"${PROGRAM_NAME}.wasm\" as=\"fetch\" type=\"application/wasm\" crossorigin>\n<script src=\"${PROGRAM_NAME}.js\"></script>"
       page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "<script src=\"page.js\"></script>" page "${page}")
file(WRITE ${SITE}/index.html "${page}")

# A script written into the page ends at the first "</script" in it, whatever it means there.
function(script_element file out)
    file(READ ${file} text)
    string(TOLOWER "${text}" lower)
    string(FIND "${lower}" "</script" found)
    if(NOT found EQUAL -1)
        message(FATAL_ERROR "${file} holds </script and cannot be written into the page")
    endif()
    set(${out} "<script>\n${text}\n</script>" PARENT_SCOPE)
endfunction()
script_element(${SINGLE_FILE_PROGRAM} player_script)
script_element(${PAGE_SCRIPT} page_script)
file(READ ${ICON} icon HEX)
# Base64 by hand: CMake has no encoder. Three bytes, six hex digits, make four characters.
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
string(LENGTH "${icon}" digits)
set(icon_base64 "")
set(at 0)
while(at LESS digits)
    math(EXPR left "${digits} - ${at}")
    if(left GREATER 6)
        set(left 6)
    endif()
    string(SUBSTRING "${icon}" ${at} ${left} group)
    math(EXPR bytes "${left} / 2")
    # Pad the group to three bytes with zeros, then cut the characters that stand for padding.
    string(APPEND group "000000")
    string(SUBSTRING "${group}" 0 6 group)
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND icon_base64 "${character}")
    endforeach()
    if(bytes EQUAL 1)
        string(REGEX REPLACE "..$" "==" icon_base64 "${icon_base64}")
    elseif(bytes EQUAL 2)
        string(REGEX REPLACE ".$" "=" icon_base64 "${icon_base64}")
    endif()
    math(EXPR at "${at} + 6")
endwhile()

set(page "${template}")
string(REPLACE "@ICON@" "data:image/png;base64,${icon_base64}" page "${page}")
string(REPLACE "@PLAYER_SCRIPT@" "${player_script}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
file(WRITE ${SITE}/${PROGRAM_NAME}.html "${page}")
