#!/usr/bin/env bash
# Stages the Windows program with every DLL and Qt plug-in it loads, ffmpeg.exe, the logo and the
# example configuration, then makes Corvanta-<version>-Setup.exe with NSIS. Prints its path last.
# Usage: package.sh BUILD_DIR DEPS_DIR
set -euo pipefail
BUILD=$1
DEPS=$2
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
VERSION=$(sed -n 's/^project(Corvanta VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
STAGE="$BUILD/stage"
OBJDUMP=x86_64-w64-mingw32-objdump
MINGW_DIRS=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" /usr/x86_64-w64-mingw32/lib)

rm -rf "$STAGE"
mkdir -p "$STAGE"
cp "$BUILD/corvanta.exe" "$STAGE/"
cp "$DEPS/bin/ffmpeg.exe" "$STAGE/"
mkdir -p "$STAGE/assets/branding"
cp "$ROOT"/assets/branding/*.png "$STAGE/assets/branding/"
cp "$ROOT/corvanta.conf.example" "$STAGE/"
# Qt's plug-ins the station loads: the Windows window system, its style, images, TLS through
# Schannel, network reachability and the camera backend.
for dir in platforms styles imageformats tls networkinformation multimedia; do
  if [ -d "$DEPS/plugins/$dir" ]; then
    mkdir -p "$STAGE/$dir"
    cp "$DEPS/plugins/$dir"/*.dll "$STAGE/$dir/"
  fi
done

# Every DLL an executable or plug-in imports that is not part of Windows, found in the cache or
# in mingw-w64's runtime, copied beside the program (and followed in turn).
find_dll() {
  # Import tables name DLLs in any case (libpq's is "LIBPQ.dll"); Windows matches them blind to it.
  local name=$1 dir found
  for dir in "$DEPS/bin" "${MINGW_DIRS[@]}"; do
    found=$(find "$dir" -maxdepth 1 -type f -iname "$name" | head -1)
    if [ -n "$found" ]; then echo "$found"; return; fi
  done
}
queue=($(find "$STAGE" -name '*.exe' -o -name '*.dll'))
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($OBJDUMP -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -n "${seen[${dll,,}]:-}" ] && continue
    seen[${dll,,}]=1
    source=$(find_dll "$dll")
    [ -z "$source" ] && continue # a Windows system DLL
    cp "$source" "$STAGE/"
    queue+=("$STAGE/$(basename "$source")")
  done
done

# The uninstaller removes exactly the staged files.
LIST="$BUILD/uninstall-list.nsh"
(cd "$STAGE" && find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|^|  Delete "$INSTDIR\\|; s|$|"|'
 cd "$STAGE" && find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r | sed 's|^|  RMDir "$INSTDIR\\|; s|$|"|') > "$LIST"

OUT="$BUILD/Corvanta-$VERSION-Setup.exe"
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$OUT" -DUNINSTALL_LIST="$LIST" \
  "$ROOT/packaging/windows/corvanta.nsi" >&2
echo "$OUT"
