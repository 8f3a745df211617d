# Every outside library comes from a Debian package (scripts/install-deps.sh lists them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)

add_library(vel_external INTERFACE)
target_link_libraries(vel_external INTERFACE Threads::Threads ${CMAKE_DL_LIBS} PNG::PNG ZLIB::ZLIB)
# Names in back-traces need the executable's symbols exported.
target_link_options(vel_external INTERFACE -rdynamic)

if(VEL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(vel_external INTERFACE PkgConfig::SDL2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(vel_external INTERFACE PkgConfig::FREETYPE)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_link_libraries(vel_external INTERFACE PkgConfig::VORBISFILE)
# The packer encodes the game's songs; tests encode their Ogg fixtures.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

# The GPU device: GL from glvnd's libOpenGL (no loader), contexts from EGL or SDL2.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
target_link_libraries(vel_external INTERFACE OpenGL::OpenGL OpenGL::EGL)

# Zip extraction: only engine/Run includes libzip, and loads it when first asked.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
target_link_libraries(vel_external INTERFACE PkgConfig::JSONC)

# Images added at run time: JPEG through libjpeg-turbo, GIF through giflib.
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
target_link_libraries(vel_external INTERFACE JPEG::JPEG GIF::GIF)

# HTTP and HTTPS requests: only host/http includes curl, and loads it when first asked.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

# Regular expressions of the script-object runtime: only engine/Javascript includes PCRE and links it.
pkg_check_modules(PCRE REQUIRED IMPORTED_TARGET libpcre)

# MP3 music of the legacy sound system: only engine/Sound includes libmpg123 and links it.
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)

# Physics: only engine/Physics includes Box2D and links it.
find_package(box2d REQUIRED)
