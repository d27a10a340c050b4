#!/usr/bin/env bash
# Builds every library and program the Windows station needs, from Debian's source tarballs, with
# Debian's mingw-w64, into one cache folder named by this recipe (sources, versions, flags).
# Nothing happens when that folder is already complete. Run through `scripts/windows deps`.
#
# Each component has its own stamp, keyed by its own recipe, so a changed recipe rebuilds only the
# components it touches (the previous cache is copied first).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
MIRROR="${DEBIAN_MIRROR:-http://deb.debian.org}"
CACHE_BASE="${CORVANTA_WINDOWS_CACHE_BASE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvanta}"
JOBS="${JOBS:-$(nproc)}"
TRIPLET=x86_64-w64-mingw32
export CC="$TRIPLET-gcc-posix" CXX="$TRIPLET-g++-posix"

# name  pool path (under $MIRROR)  sha256
SOURCES=(
  "qtbase debian/pool/main/q/qt6-base/qt6-base_6.4.2+dfsg.orig.tar.xz 4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e"
  "qtshadertools debian/pool/main/q/qt6-shadertools/qt6-shadertools_6.4.2.orig.tar.xz fa65bff84d4e9c2cb4cbf6fb098207e0e23d863dbe675eb277034a29c226a217"
  "qtmultimedia debian/pool/main/q/qt6-multimedia/qt6-multimedia_6.4.2.orig.tar.xz 7f2b70deeada911c8e660e2801286657f297a5d1d543d1f6bfa856f28972c776"
  "openssl debian/pool/main/o/openssl/openssl_3.0.17.orig.tar.gz dfdd77e4ea1b57ff3a6dbde6b0bdc3f31db5ac99e7fdd4eaf9e1fbb6ec2db8ce"
  "sqlite debian/pool/main/s/sqlite3/sqlite3_3.40.1.orig.tar.xz aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655"
  "sqlitecpp debian/pool/main/s/sqlitecpp/sqlitecpp_3.2.1.orig.tar.gz 70c67d5680c47460f82a7abf8e6b0329bf2fb10795a982a6d8abc06adb42d693"
  "fmt debian/pool/main/f/fmtlib/fmtlib_9.1.0+ds1.orig.tar.gz 84ce1c2d0be3a9863935137969dcec6970125caac032f82474640bfc81463583"
  "spdlog debian/pool/main/s/spdlog/spdlog_1.10.0+ds.orig.tar.xz 620ca6842b5c21014470bd42eb4716024674214fb973b5ffa3aaea33310ad327"
  "json debian/pool/main/n/nlohmann-json3/nlohmann-json3_3.11.2.orig.tar.gz d69f9deb6a75e2580465c6c4c5111b89c4dc2fa94e3a85fcd2ffcd9a143d9273"
  "serialport debian/pool/main/libs/libserialport/libserialport_0.1.2.orig.tar.gz 5deb92b5ca72c0347b07b786848350deca2dcfd975ce613b8e0e1d947a4b4ca9"
  "qcoro debian/pool/main/q/qcoro/qcoro_0.12.0.orig.tar.gz 809afafab61593f994c005ca6e242300e1e3e7f4db8b5d41f8c642aab9450fbc"
  "freetype debian/pool/main/f/freetype/freetype_2.12.1+dfsg.orig.tar.xz 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1"
  "zlib debian/pool/main/z/zlib/zlib_1.2.13.dfsg.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "x264 debian/pool/main/x/x264/x264_0.164.3095+gitbaee400.orig.tar.gz 8b237e94b08c196a1da22f2f25875f10be4cff3648df4eeff21e00da8f683fc2"
  "ffmpeg debian/pool/main/f/ffmpeg/ffmpeg_5.1.9.orig.tar.xz d9b593bb2ba93d4b50f74177e0cdcd41747e708596367deed0c30348a71dd176"
  "libpq debian/pool/main/p/postgresql-15/postgresql-15_15.18.orig.tar.bz2 11df0df97fe3ea4ba9a791faaf39cee1d2fe571e78885b5b55d8517d27c323b4"
  "libpqxx debian/pool/main/libp/libpqxx/libpqxx_6.4.5.orig.tar.gz 86921fdb0fe54495a79d5af2c96f2c771098c31e9b352d0834230fd2799ad362"
)
ORDER=(qtbase qtshadertools qtmultimedia openssl sqlite sqlitecpp fmt spdlog json serialport qcoro zlib freetype x264 ffmpeg libpq libpqxx)

# The Debian packages whose versions go into every component (compiler, Windows headers, Qt's host
# tools). Named here rather than asked of the machine, so the cache's name is known before they
# are installed; a build checks that the installed ones are these.
TOOLCHAIN=(
  "g++-mingw-w64-x86-64-posix 12.2.0-14+deb12u1+25.2+b1"
  "mingw-w64-x86-64-dev 10.0.0-3"
  "qt6-base-dev-tools 6.4.2+dfsg-10"
)

check_toolchain() {
  local entry package version installed
  for entry in "${TOOLCHAIN[@]}"; do
    package=${entry%% *}
    version=${entry#* }
    installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
    if [ "$installed" != "$version" ]; then
      echo "deps: $package is ${installed:-not installed}, the recipe names $version" >&2
      exit 1
    fi
  done
}

# The recipe of one component: its source, its build function, the toolchain file and packages.
component_recipe() {
  local name=$1
  printf '%s\n' "${SOURCES[@]}" | awk -v n="$name" '$1==n'
  declare -f "build_$name"
  cat "$HERE/toolchain.cmake"
  printf '%s\n' "${TOOLCHAIN[@]}"
}
component_key() { component_recipe "$1" | sha256sum | cut -c1-16; }
cache_key() {
  for c in "${ORDER[@]}"; do component_key "$c"; done | sha256sum | cut -c1-16
}

cache_dir() { echo "$CACHE_BASE/windows-deps-$(cache_key)"; }

fetch() {
  local name=$1 line path sum file
  line=$(printf '%s\n' "${SOURCES[@]}" | awk -v n="$name" '$1==n')
  path=$(echo "$line" | cut -d' ' -f2)
  sum=$(echo "$line" | cut -d' ' -f3)
  file="$CACHE_BASE/sources/$(basename "$path")"
  mkdir -p "$CACHE_BASE/sources"
  if [ ! -f "$file" ] || ! echo "$sum  $file" | sha256sum -c --quiet 2>/dev/null; then
    echo "deps: fetching $(basename "$path")" >&2
    curl -fsSL --retry 3 -o "$file.part" "$MIRROR/$path"
    echo "$sum  $file.part" | sha256sum -c --quiet
    mv "$file.part" "$file"
  fi
  echo "$file"
}

# Unpacks a component's source into a fresh work folder and enters it.
unpack() {
  local name=$1 file
  file=$(fetch "$name")
  rm -rf "$WORK/$name"
  mkdir -p "$WORK/$name"
  tar xf "$file" -C "$WORK/$name" --strip-components=1
  cd "$WORK/$name"
}

cmake_cross() { # source dir, build dir, extra args...
  local src=$1 bld=$2
  shift 2
  cmake -G Ninja -S "$src" -B "$bld" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$HERE/toolchain.cmake" -DCORVANTA_WINDOWS_DEPS="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  cmake --build "$bld" -j "$JOBS"
  cmake --install "$bld"
}

build_qtbase() {
  unpack qtbase
  # OpenGL stays on: the Windows platform plugin does not build without it in 6.4.
  # The product needs no SQL driver, accessibility bridge, tablet input, D-Bus or printing.
  cmake_cross . build \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_accessibility=OFF -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DINPUT_opengl=desktop \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
}

# Qt Multimedia's build compiles its shaders with the host's qsb and needs the target's ShaderTools.
build_qtshadertools() {
  unpack qtshadertools
  cmake_cross . build -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
}

build_qtmultimedia() {
  unpack qtmultimedia
  # Its finder asks for Windows' spelling (Mf, Mfplat, Propsys); mingw-w64's libraries are lower case.
  local wmf=() lib
  for lib in strmiids amstrmid dmoguids uuid msdmo ole32 oleaut32 mf mfuuid mfplat mfcore propsys; do
    wmf+=("-DWMF_${lib^^}_LIBRARY=/usr/$TRIPLET/lib/lib$lib.a")
  done
  # Its Windows sources name headers as a case-blind file system finds them (<Mferror.h>,
  # "QUrl.h"); mingw-w64's and Qt's are lower case. Each such name gets an alias to the real one.
  local aliases="$WORK/qtmultimedia/header-case" name real
  mkdir -p "$aliases"
  for name in $(grep -rhoE '#include ?["<][A-Za-z_]*[A-Z][A-Za-z_]*\.h[">]' src/multimedia/windows \
                  src/plugins/multimedia/windows | sed -E 's/.*["<](.*)[">]/\1/' | sort -u); do
    for real in "/usr/$TRIPLET/include/${name,,}" "$PREFIX"/include/Qt*/"${name,,}"; do
      if [ -f "$real" ]; then ln -sf "$real" "$aliases/$name"; break; fi
    done
  done
  # Windows Media Foundation backend; no FFmpeg or GStreamer backend, no QML.
  cmake_cross . build -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-idirafter $aliases" \
    -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF -DFEATURE_spatialaudio=OFF -DFEATURE_spatialaudio_quick3d=OFF \
    "${wmf[@]}"
}

build_openssl() {
  unpack openssl
  ./Configure mingw64 --cross-compile-prefix="$TRIPLET-" --prefix="$PREFIX" --libdir=lib \
    shared no-tests no-legacy CC=gcc-posix CXX=g++-posix
  make -j "$JOBS" build_sw
  make install_sw
}

build_sqlite() {
  unpack sqlite
  # The amalgamation is generated with the build machine's tools, then compiled for Windows.
  mkdir host && (cd host && CC=gcc CXX=g++ ../configure --disable-tcl >/dev/null && make -s sqlite3.c)
  "$CC" -O2 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 \
    -DSQLITE_DQS=0 -c host/sqlite3.c -o sqlite3.o
  "$TRIPLET-ar" rcs libsqlite3.a sqlite3.o
  install -D -m644 host/sqlite3.h "$PREFIX/include/sqlite3.h"
  install -D -m644 host/sqlite3ext.h "$PREFIX/include/sqlite3ext.h"
  install -D -m644 libsqlite3.a "$PREFIX/lib/libsqlite3.a"
}

build_sqlitecpp() {
  unpack sqlitecpp
  cmake_cross . build -DSQLITECPP_INTERNAL_SQLITE=OFF -DSQLITECPP_RUN_CPPLINT=OFF \
    -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLITECPP_BUILD_TESTS=OFF \
    -DSQLite3_INCLUDE_DIR="$PREFIX/include" -DSQLite3_LIBRARY="$PREFIX/lib/libsqlite3.a"
}

build_fmt() {
  unpack fmt
  cmake_cross . build -DFMT_DOC=OFF -DFMT_TEST=OFF -DBUILD_SHARED_LIBS=OFF
}

build_spdlog() {
  unpack spdlog
  cmake_cross . build -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
    -DSPDLOG_BUILD_SHARED=OFF
}

build_json() {
  unpack json
  cmake_cross . build -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_serialport() {
  unpack serialport
  [ -x configure ] || ./autogen.sh
  ./configure --host="$TRIPLET" --prefix="$PREFIX" --enable-static --disable-shared
  make -j "$JOBS"
  make install
}

build_qcoro() {
  unpack qcoro
  cmake_cross . build -DUSE_QT_VERSION=6 -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
    -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTTEST=OFF -DBUILD_SHARED_LIBS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
}

build_freetype() {
  unpack freetype
  # The cache's zlib, not FreeType's own copy, whose symbols would clash with it in ffmpeg.exe.
  cmake_cross . build -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$PREFIX" -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# For ffmpeg's PNG reader and writer (the band's logo is a PNG) and FreeType's compressed fonts.
build_zlib() {
  unpack zlib
  # Debian's source drops zlib's Windows makefiles; the static library is its fifteen C files.
  local c
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    "$CC" -O2 -c "$c.c" -o "$c.o"
  done
  "$TRIPLET-ar" rcs libz.a ./*.o
  install -D -m644 libz.a "$PREFIX/lib/libz.a"
  install -D -m644 zlib.h "$PREFIX/include/zlib.h"
  install -D -m644 zconf.h "$PREFIX/include/zconf.h"
  mkdir -p "$PREFIX/lib/pkgconfig"
  cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}

build_x264() {
  unpack x264
  ./configure --host="$TRIPLET" --cross-prefix="$TRIPLET-" --prefix="$PREFIX" --enable-static \
    --disable-cli --enable-strip --disable-opencl --bit-depth=8
  make -j "$JOBS"
  make install
}

build_ffmpeg() {
  unpack ffmpeg
  # A static ffmpeg.exe with what the station and its tests run, and nothing else: raw pictures
  # and sound from a pipe, the band's filters (drawtext with FreeType), H.264 through x264, AAC,
  # MP4 in and out, joining parts, generated test pictures and tones; and ffprobe.
  local filters=(
    drawbox drawtext scale overlay format crop fps setpts asetpts aresample concat pad trim atrim
    split asplit select aselect testsrc testsrc2 sine color nullsrc anullsrc volume apad aformat
    null anull showinfo noise
  )
  local IFS=,
  PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH="" \
  ./configure --prefix="$PREFIX" --enable-cross-compile --target-os=mingw32 --arch=x86_64 \
    --cross-prefix="$TRIPLET-" --cc="$CC" --cxx="$CXX" --pkg-config=pkg-config --pkg-config-flags=--static \
    --enable-gpl --enable-libx264 --enable-libfreetype --enable-zlib --disable-doc --disable-debug \
    --disable-ffplay --enable-static --disable-shared --disable-autodetect --enable-w32threads \
    --disable-everything --enable-avdevice --enable-indev=lavfi \
    --enable-protocol=file,pipe \
    --enable-demuxer=mov,rawvideo,pcm_s16le,concat,image2,png_pipe,wav,aac,h264,matroska \
    --enable-muxer=mp4,mov,null,rawvideo,image2,wav,hash,framehash,framemd5,md5,crc,matroska,pcm_s16le \
    --enable-encoder=libx264,aac,rawvideo,png,pcm_s16le,wrapped_avframe \
    --enable-decoder=h264,aac,rawvideo,png,pcm_s16le,mjpeg \
    --enable-parser=h264,aac,png,mjpeg \
    --enable-bsf=h264_mp4toannexb,aac_adtstoasc,extract_extradata,null \
    --enable-filter="${filters[*]}" \
    --extra-ldflags=-static
  unset IFS
  # configure quietly leaves out a requested part whose own needs are missing (the PNG reader
  # without zlib): what the station runs must be there.
  local part
  for part in ZLIB PNG_DECODER PNG_ENCODER DRAWTEXT_FILTER OVERLAY_FILTER LIBX264_ENCODER AAC_ENCODER \
              MP4_MUXER MOV_DEMUXER NOISE_FILTER WRAPPED_AVFRAME_ENCODER; do
    grep -q "^#define CONFIG_$part 1" config.h config_components.h || { echo "ffmpeg: $part would not be built" >&2; return 1; }
  done
  make -j "$JOBS"
  install -D -m755 ffmpeg.exe "$PREFIX/bin/ffmpeg.exe"
  install -D -m755 ffprobe.exe "$PREFIX/bin/ffprobe.exe"
}

build_libpq() {
  unpack libpq
  # Only the client library; TLS through the cache's OpenSSL.
  ./configure --host="$TRIPLET" --prefix="$PREFIX" --without-readline --without-zlib --without-icu \
    --with-ssl=openssl --with-includes="$PREFIX/include" --with-libraries="$PREFIX/lib"
  make -C src/include -j "$JOBS"
  make -C src/common -j "$JOBS"
  make -C src/port -j "$JOBS"
  make -C src/interfaces/libpq -j "$JOBS"
  make -C src/include install
  make -C src/interfaces/libpq install
  make -C src/bin/pg_config install || true
}

build_libpqxx() {
  unpack libpqxx
  cmake_cross . build -DBUILD_SHARED_LIBS=OFF -DBUILD_TEST=OFF -DBUILD_DOC=OFF -DSKIP_BUILD_TEST=ON \
    -DPostgreSQL_ROOT="$PREFIX" -DPostgreSQL_INCLUDE_DIR="$PREFIX/include" \
    -DPostgreSQL_LIBRARY="$PREFIX/lib/libpq.a" -DPostgreSQL_TYPE_INCLUDE_DIR="$PREFIX/include/server"
  # Its CMake build writes no pkg-config file; the project finds it (and libpq) through one. The
  # static library: the DLL of 6.4 does not export the string conversions the project uses.
  cat > "$PREFIX/lib/pkgconfig/libpqxx.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libpqxx
Description: C++ client API for PostgreSQL
Version: 6.4.5
Requires: libpq
Libs: \${libdir}/libpqxx.a -lws2_32
Cflags: -I\${includedir}
PC
}

# Unpacks the prebuilt copy of one recipe's cache (a folder or a packed archive beside the project).
take_prebuilt() {
  local prebuilt=$1 name=$2 dest=$3
  [ -f "$prebuilt/$name.tar.zst" ] || [ -f "$prebuilt/$name.tar.gz" ] || [ -d "$prebuilt/$name" ] || return 1
  echo "deps: taking the prebuilt cache from $prebuilt"
  rm -rf "$dest.part"
  mkdir -p "$dest.part"
  if [ -d "$prebuilt/$name" ]; then cp -a "$prebuilt/$name/." "$dest.part/"
  elif [ -f "$prebuilt/$name.tar.zst" ]; then tar --zstd -xf "$prebuilt/$name.tar.zst" -C "$dest.part"
  else tar xzf "$prebuilt/$name.tar.gz" -C "$dest.part"; fi
  mv "$dest.part" "$dest"
}

main() {
  local dest
  dest="${CORVANTA_WINDOWS_DEPS_DIR:-$(cache_dir)}"
  case "${1:-build}" in
    path) echo "$dest"; return ;;
    key) cache_key; return ;;
    component-key) component_key "$2"; return ;;
    take)
      # Only the prebuilt copy of this very recipe, never a build: what the test command uses.
      [ -f "$dest/.complete" ] && return 0
      [ -d "$dest" ] && return 1
      mkdir -p "$CACHE_BASE"
      take_prebuilt "${CORVANTA_WINDOWS_PREBUILT:-$ROOT/../shared}" "$(basename "$dest")" "$dest" || return 1
      [ -f "$dest/.complete" ]
      return ;;
  esac
  if [ -f "$dest/.complete" ]; then
    echo "deps: $dest is complete"
    return
  fi
  mkdir -p "$CACHE_BASE"
  local prebuilt="${CORVANTA_WINDOWS_PREBUILT:-$ROOT/../shared}"
  local name
  name=$(basename "$dest")
  if [ ! -d "$dest" ]; then
    if take_prebuilt "$prebuilt" "$name" "$dest"; then
      if [ -f "$dest/.complete" ]; then echo "deps: $dest is complete"; return; fi
    else
      local previous
      # Folders only: the packed archives lie beside them.
      previous=$(ls -dt "$CACHE_BASE"/windows-deps-*/ 2>/dev/null | sed 's|/$||' | grep -v '\.part$' | head -1 || true)
      if [ -n "$previous" ]; then
        echo "deps: starting from $previous (unchanged components are kept)"
        cp -a "$previous" "$dest"
        rm -f "$dest/.complete"
      else
        # A prebuilt copy of another recipe still holds every component that did not change.
        local other
        other=$(ls -dt "$prebuilt"/windows-deps-*.tar.zst "$prebuilt"/windows-deps-*.tar.gz "$prebuilt"/windows-deps-*/ \
                  2>/dev/null | sed 's|/$||' | head -1 || true)
        if [ -n "$other" ]; then
          echo "deps: starting from the prebuilt $other (unchanged components are kept)"
          mkdir -p "$dest.part"
          if [ -d "$other" ]; then cp -a "$other/." "$dest.part/"
          elif [[ "$other" == *.tar.zst ]]; then tar --zstd -xf "$other" -C "$dest.part"
          else tar xzf "$other" -C "$dest.part"; fi
          rm -f "$dest.part/.complete"
          mv "$dest.part" "$dest"
        fi
      fi
    fi
  fi
  check_toolchain
  PREFIX="$dest"
  WORK="$CACHE_BASE/work"
  mkdir -p "$PREFIX/stamps" "$WORK"
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
  local started=$SECONDS c key
  # COMPONENTS="a b" builds only those (into the same folder), leaving the cache incomplete.
  local only=(${COMPONENTS:-})
  for c in "${ORDER[@]}"; do
    if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $c "* ]]; then continue; fi
    key=$(component_key "$c")
    if [ -f "$PREFIX/stamps/$c.$key" ]; then continue; fi
    echo "deps: building $c ($(date +%H:%M:%S))"
    local t0=$SECONDS
    # A build step that fails stops its component (errexit does not work inside `( ) || ...`).
    local status=0
    set +e
    (set -e; build_"$c") > "$CACHE_BASE/$c.log" 2>&1
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
      echo "deps: $c failed; the last lines of $CACHE_BASE/$c.log:" >&2
      tail -30 "$CACHE_BASE/$c.log" >&2
      exit 1
    fi
    rm -f "$PREFIX/stamps/$c".*
    touch "$PREFIX/stamps/$c.$key"
    echo "deps: $c built in $(( (SECONDS - t0) / 60 )) min"
    rm -rf "${WORK:?}/$c"
  done
  if [ ${#only[@]} -gt 0 ]; then return; fi
  # The cache is taken to other machines and folders: pkg-config finds it where it lies.
  find "$PREFIX/lib/pkgconfig" "$PREFIX/share/pkgconfig" -name '*.pc' 2>/dev/null |
    xargs -r sed -i "s|$PREFIX|\${pcfiledir}/../..|g"
  touch "$PREFIX/.complete"
  echo "deps: done in $(( (SECONDS - started) / 60 )) min: $PREFIX"
}

main "$@"
