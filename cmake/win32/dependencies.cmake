# The libraries of the Windows build, as the same targets the Linux build finds through
# pkg-config and CMake's find modules: the compiled ones from build-deps.sh's prefix, zlib from
# Debian's mingw package, the header-only ones copied into the prefix, so that no Linux header
# folder is ever searched.
if(NOT VELLUMAR_WIN32_DEPS OR NOT EXISTS ${VELLUMAR_WIN32_DEPS}/.complete)
  message(FATAL_ERROR "VELLUMAR_WIN32_DEPS must name the prefix that cmake/win32/build-deps.sh printed")
endif()
set(deps ${VELLUMAR_WIN32_DEPS})

# Windows 10 and later; no min/max macros and no old Winsock from <windows.h>.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
# The programs run from a folder without installing anything: the compiler's own runtime
# (libstdc++, libgcc, winpthreads) is linked in.
add_link_options(-static $<$<CONFIG:Release>:-s>)

function(vellumar_win32_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEFS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    if(IS_ABSOLUTE ${lib})
      list(APPEND libs ${lib})
    elseif(EXISTS ${deps}/lib/lib${lib}.a)
      list(APPEND libs ${deps}/lib/lib${lib}.a)
    else()
      list(APPEND libs ${lib})  # a Windows system library
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${deps}/include
    INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFS}")
endfunction()

# libical reads its zones from the folder "zoneinfo" beside the program (the build-deps.sh patch):
# every Windows program of the build carries this copy of Debian's zone database there.
set(VELLUMAR_WIN32_ZONEINFO ${deps}/share/zoneinfo)

set(zlib /usr/x86_64-w64-mingw32/lib/libz.a)
vellumar_win32_target(nlohmann_json::nlohmann_json)
vellumar_win32_target(fmt::fmt DEFS FMT_HEADER_ONLY)
vellumar_win32_target(date::date DEFS ONLY_C_LOCALE=1)
vellumar_win32_target(tomlplusplus::tomlplusplus)
vellumar_win32_target(PkgConfig::HTTPLIB LIBS ws2_32 crypt32)
vellumar_win32_target(SQLite::SQLite3 LIBS sqlite3)
vellumar_win32_target(PkgConfig::RE2 LIBS re2)
vellumar_win32_target(PkgConfig::BROTLI LIBS brotlienc-static brotlidec-static brotlicommon-static)
vellumar_win32_target(LibArchive::LibArchive LIBS archive_static ${zlib} bcrypt DEFS LIBARCHIVE_STATIC)
vellumar_win32_target(CURL::libcurl LIBS curl ${zlib} ws2_32 crypt32 secur32 bcrypt advapi32 normaliz
                      DEFS CURL_STATICLIB)
vellumar_win32_target(PkgConfig::UTF8PROC LIBS utf8proc DEFS UTF8PROC_STATIC)
vellumar_win32_target(PkgConfig::LIBICAL LIBS icalvcal icalss ical)
# The credential store is the system's own (advapi32, linked by the platform library).
vellumar_win32_target(PkgConfig::SECRET)
vellumar_win32_target(GTest::gtest LIBS gtest)
vellumar_win32_target(GTest::gmock LIBS gmock GTest::gtest)
vellumar_win32_target(GTest::gtest_main LIBS gtest_main GTest::gtest)
