# Precompiled headers. Qt's and GoogleTest's headers are most of what a translation unit of ours
# costs to compile (more so in the sanitizer build, which compiles without optimisation), so each
# kind of target parses them once: the libraries on QtWidgets share one header, a library on QtGui
# or QtCore alone has its own (it may not see the views), and every suite shares one with
# GoogleTest. The JSON library comes in through our own headers nearly everywhere. A shared header
# is built beside a small host target whose compile flags match its users'; GCC refuses a header
# built with other flags or macros that it reads (-Winvalid-pch says so), and then falls back to
# the plain headers, so a mismatch costs time, never correctness.
option(ZV_PCH "Precompile the Qt, GoogleTest and standard library headers" ON)

set(ZV_PCH_STD_HEADERS <algorithm> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex>
    <optional> <set> <string> <utility> <vector> <nlohmann/json.hpp>)

# zv_pch_widgets_host(): the host whose header the QtWidgets libraries reuse.
function(zv_pch_widgets_host)
    if(NOT ZV_PCH)
        return()
    endif()
    add_library(zvpch_widgets OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
    target_link_libraries(zvpch_widgets PRIVATE Qt6::Widgets Qt6::Network Qt6::Concurrent)
    set_target_properties(zvpch_widgets PROPERTIES AUTOMOC OFF)
    target_precompile_headers(zvpch_widgets PRIVATE <QtWidgets/QtWidgets> ${ZV_PCH_STD_HEADERS})
endfunction()

# zv_use_library_pch(<target>): a library of ours takes the precompiled header that fits what it
# links: QtWidgets libraries the shared one, QtGui and QtCore libraries one of their own. The
# engine, which has no Qt, takes none.
function(zv_use_library_pch target)
    if(NOT ZV_PCH OR NOT TARGET ${target})
        return()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if("Qt6::Widgets" IN_LIST libs)
        target_precompile_headers(${target} REUSE_FROM zvpch_widgets)
    elseif("Qt6::Gui" IN_LIST libs)
        target_precompile_headers(${target} PRIVATE <QtGui/QtGui> ${ZV_PCH_STD_HEADERS})
    elseif("Qt6::Core" IN_LIST libs)
        target_precompile_headers(${target} PRIVATE <QtCore/QtCore> ${ZV_PCH_STD_HEADERS})
    endif()
endfunction()
