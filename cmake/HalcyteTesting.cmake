# halcyte_add_test(NAME SOURCES src... LIBS lib... [XVFB])
#
# Builds one Qt Test program and registers it with CTest. Every test runs in
# its own sandbox (tests/support/isolate.sh): private XDG folders, so hives
# and data never touch the user's, a private D-Bus session bus, and the
# offscreen platform, or a private Xvfb server with XVFB.
set(HALCYTE_ISOLATE ${CMAKE_SOURCE_DIR}/tests/support/isolate.sh)

function(halcyte_add_test name)
    cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_compile_definitions(${name} PRIVATE
        HALCYTE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
        HALCYTE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(T_XVFB)
        set(mode --xvfb)
    else()
        set(mode --offscreen)
    endif()
    add_test(NAME ${name} COMMAND ${HALCYTE_ISOLATE} ${mode} $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
